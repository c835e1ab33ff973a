# The Python package's tests, with the Debian interpreter that has pytest and
# distributed (the python3 first on PATH may be another one). A sanitized
# library cannot be loaded into an interpreter that was not built with the
# sanitizer runtime, so those builds leave the package out.
set(KORRIN_PYTHON /usr/bin/python3 CACHE FILEPATH "The Debian Python interpreter")
if(NOT (KORRIN_SANITIZE OR KORRIN_FUZZ OR KORRIN_TSAN) AND EXISTS ${KORRIN_PYTHON})
    set(KORRIN_PYTHON_ENV
        KORRIN_LIBRARY=$<TARGET_FILE:korrin_shared>
        PYTHONPATH=${CMAKE_SOURCE_DIR}/python
        PYTHONDONTWRITEBYTECODE=1)
    add_test(NAME python/pytest
             COMMAND ${KORRIN_PYTHON} -m pytest -q -p no:cacheprovider ${CMAKE_SOURCE_DIR}/python/tests
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/python)
    set_tests_properties(python/pytest PROPERTIES ENVIRONMENT "${KORRIN_PYTHON_ENV}")
    add_test(NAME python/petition_tally
             COMMAND ${KORRIN_PYTHON} ${CMAKE_SOURCE_DIR}/examples/python/petition_tally.py
                     --signers 40 --workers 2)
    set_tests_properties(python/petition_tally PROPERTIES ENVIRONMENT "${KORRIN_PYTHON_ENV}")
    add_test(NAME python/install
             COMMAND bash ${CMAKE_SOURCE_DIR}/python/tests/install_check.sh ${KORRIN_PYTHON}
                     $<TARGET_FILE:korrin_shared> ${CMAKE_BINARY_DIR}/python-install)
endif()
