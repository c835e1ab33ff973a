# Bash completion for korrin: its options, the keys of -c and their values,
# and the names that -D and --reference take. Source it, or install it as
# share/bash-completion/completions/korrin (make install does).

_korrin_options="-h --help -v --version -c -k -a -l -z -D -i -S --check --reference --json --markdown"
_korrin_conf_keys="debug= verbose= color= seccomp= memwipe= memmanager= print= rngseed= maxinstructions= maxmemory= lwpoolsize="
_korrin_sets="given when then base"
_korrin_scenarios="credential dp3t ecdh petition secshare"

# The values a configuration key takes, as the command's help gives them.
_korrin_conf_values() {
    case "$1" in
        debug | verbose) echo "0 1 2 3" ;;
        color | seccomp | memwipe) echo "0 1" ;;
        memmanager) echo "sys lw je" ;;
        print) echo "mutt stb sys" ;;
        rngseed) echo "hex:" ;;
    esac
}

_korrin() {
    local cur prev word i reference=0
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    for ((i = 1; i < COMP_CWORD; i++)); do
        [ "${COMP_WORDS[i]}" = --reference ] && reference=1
    done
    case "$prev" in
        -D)
            mapfile -t COMPREPLY < <(compgen -W "$_korrin_sets $_korrin_scenarios" -- "$cur")
            return
            ;;
        -c)
            # One key=value after the last comma.
            local head="" last=$cur
            if [[ "$cur" == *,* ]]; then
                head=${cur%,*},
                last=${cur##*,}
            fi
            if [[ "$last" == *=* ]]; then
                local key=${last%%=*}
                mapfile -t COMPREPLY < <(compgen -P "$head$key=" -W "$(_korrin_conf_values "$key")" -- "${last#*=}")
            else
                mapfile -t COMPREPLY < <(compgen -P "$head" -W "$_korrin_conf_keys" -- "$last")
            fi
            compopt -o nospace 2>/dev/null || true
            return
            ;;
        -k | -a | -l)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        -S)
            return
            ;;
    esac
    if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$_korrin_options" -- "$cur")
    elif [ "$reference" = 1 ]; then
        mapfile -t COMPREPLY < <(compgen -W "base $_korrin_scenarios" -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -f -X '!*.@(kor|lua)' -- "$cur"; compgen -d -- "$cur")
    fi
}
complete -o filenames -F _korrin korrin
