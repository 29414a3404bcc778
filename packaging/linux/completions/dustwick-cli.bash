# bash completion for dustwick-cli
_dustwick_cli() {
    local cur prev words cword
    _init_completion 2>/dev/null || {
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    }
    local commands="version junk large dupes space clean apps startup settings"
    local command="" action="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -*) ;;
            *) if [[ -z $command ]]; then command=${words[i]}; elif [[ -z $action ]]; then action=${words[i]}; fi ;;
        esac
    done
    case $prev in
        --from) COMPREPLY=($(compgen -f -- "$cur")); [[ $cur == - || -z $cur ]] && COMPREPLY+=(-); return ;;
        --keep) COMPREPLY=($(compgen -W "first last" -- "$cur")); return ;;
        --mode) COMPREPLY=($(compgen -W "trash permanent" -- "$cur")); return ;;
        --min-size | --older-than | --depth | --top) return ;;
    esac
    case $command in
        "") COMPREPLY=($(compgen -W "$commands --help" -- "$cur")) ;;
        large) COMPREPLY=($(compgen -W "--min-size --older-than --json --help" -- "$cur"))
            [[ $cur != -* ]] && COMPREPLY=($(compgen -d -- "$cur")) ;;
        dupes) COMPREPLY=($(compgen -W "--json --help" -- "$cur"))
            [[ $cur != -* ]] && COMPREPLY=($(compgen -d -- "$cur")) ;;
        space) COMPREPLY=($(compgen -W "--depth --top --json --help" -- "$cur"))
            [[ $cur != -* ]] && COMPREPLY=($(compgen -d -- "$cur")) ;;
        clean) COMPREPLY=($(compgen -W "--from --junk --keep --mode --yes --dry-run --json --help" -- "$cur")) ;;
        startup) [[ -z $action ]] && COMPREPLY=($(compgen -W "list enable disable --json --help" -- "$cur")) ;;
        settings)
            if [[ -z $action ]]; then
                COMPREPLY=($(compgen -W "get set --json --help" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "scheduleEnabled intervalHours thresholdBytes launchAtLogin minimiseToTray defaultCleanMode telemetryEnabled autoCheckUpdates" -- "$cur"))
            fi ;;
        *) COMPREPLY=($(compgen -W "--json --help" -- "$cur")) ;;
    esac
}
complete -o filenames -F _dustwick_cli dustwick-cli
