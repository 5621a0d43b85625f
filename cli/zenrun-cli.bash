# bash completion for zenrun-cli: verbs, options, and the areas and lines of the running client.

_zenrun_cli_lines() {
    local area
    while IFS= read -r area; do
        zenrun-cli lines "$area" 2>/dev/null | tail -n +2 | cut -f1
    done < <(zenrun-cli areas 2>/dev/null)
}

_zenrun_cli() {
    local cur prev verb="" word i
    COMPREPLY=()
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD - 1]}"
    for ((i = 1; i < COMP_CWORD; i++)); do
        word="${COMP_WORDS[i]}"
        case "$word" in
            status | areas | lines | test | connect | disconnect | show) verb="$word"; break ;;
        esac
    done
    [ "$prev" = --wait ] && return 0
    if [[ "$cur" == -* ]]; then
        local options="--json --help --version"
        case "$verb" in
            connect) options+=" --l2tp --wait" ;;
            test | disconnect) options+=" --wait" ;;
        esac
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi
    local IFS=$'\n'
    case "$verb" in
        "") mapfile -t COMPREPLY < <(compgen -W $'status\nareas\nlines\ntest\nconnect\ndisconnect\nshow' -- "$cur") ;;
        lines | test) mapfile -t COMPREPLY < <(compgen -W "$(zenrun-cli areas 2>/dev/null)" -- "$cur") ;;
        connect) mapfile -t COMPREPLY < <(compgen -W "$(_zenrun_cli_lines)" -- "$cur") ;;
    esac
    return 0
} &&
    complete -F _zenrun_cli zenrun-cli
