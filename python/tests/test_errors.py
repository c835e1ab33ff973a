"""Bad input and exhausted limits give Python exceptions, never a crash."""

import korrin
import pytest

from conftest import KEYPAIR, program

FAILING = program("Given nothing", "When I create the random 'r'",
                  "When I rename 'missing' to 'other'", "Then print 'r'")


@pytest.mark.parametrize("call, arguments, error", [
    (korrin.korscript, (42,), TypeError),
    (korrin.korscript, (None,), TypeError),
    (korrin.lua, ("print(1)",), None),
    (korrin.lua, ("",), ValueError),
    (korrin.korscript, ("   \n",), ValueError),
])
def test_script_argument_types(call, arguments, error):
    if error is None:
        call(*arguments)
    else:
        with pytest.raises(error):
            call(*arguments)


@pytest.mark.parametrize("field, value", [("keys", 3.5), ("data", object()), ("conf", 7)])
def test_document_argument_types(field, value):
    with pytest.raises(TypeError):
        korrin.korscript(KEYPAIR.format(name="Alice"), **{field: value})


def test_failed_statement_names_its_line():
    with pytest.raises(korrin.KorrinError) as failed:
        korrin.korscript(FAILING)
    error = failed.value
    assert error.exit_code == 1
    assert error.line == 3
    assert error.statement == "When I rename 'missing' to 'other'"
    assert any("missing" in line for line in error.logs)


def test_lua_error_raises_with_its_message():
    with pytest.raises(korrin.KorrinError) as failed:
        korrin.lua("error('the reason')")
    assert "the reason" in str(failed.value) + "\n".join(failed.value.logs)


@pytest.mark.parametrize("script, kind", [
    ("print('partial')\0error('x')", korrin.lua),
    ("Given nothing\0\nThen print data\n", korrin.korscript),
])
def test_zero_bytes_in_a_script_are_refused(script, kind):
    with pytest.raises(korrin.KorrinError):
        kind(script)


def test_undecodable_data_is_refused():
    with pytest.raises(korrin.KorrinError):
        korrin.korscript(program("Given I have a 'string' named 'x'", "Then print 'x'"),
                         data="{not json")


def test_documents_above_the_size_cap_are_refused():
    huge = {"x": "a" * (8 * 1024 * 1024)}
    with pytest.raises(korrin.KorrinError):
        korrin.korscript(program("Given I have a 'string' named 'x'", "Then print 'x'"),
                         data=huge)


@pytest.mark.parametrize("conf, script", [
    ("maxinstructions=100000", "while true do end"),
    ("maxmemory=20000000", "local t = {} for i = 1, 1e9 do t[i] = ('x'):rep(100) .. i end"),
])
def test_limits_end_a_run_and_leave_the_runner_working(conf, script):
    with korrin.Runner(conf) as runner:
        with pytest.raises(korrin.KorrinError):
            runner.lua(script)
        assert runner.lua("print('still here')").result == "still here\n"


def test_a_rejected_configuration_raises():
    with pytest.raises(korrin.KorrinError):
        korrin.Runner("nosuchkey=1")


def test_a_closed_runner_refuses_runs():
    runner = korrin.Runner()
    runner.close()
    with pytest.raises(ValueError):
        runner.lua("print(1)")
