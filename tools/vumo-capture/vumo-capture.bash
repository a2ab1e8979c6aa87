# bash completion for vumo-capture
_vumo_capture() {
  local cur prev command
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  command="${COMP_WORDS[1]}"
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "list capture shot thumbnails --help --version" -- "$cur"))
    return
  fi
  case "$prev" in
    --png|--log) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --raw) COMPREPLY=($(compgen -f -- "$cur") -); return ;;
    --mode) COMPREPLY=($(compgen -W "1 3 5" -- "$cur")); return ;;
    --log-level) COMPREPLY=($(compgen -W "0 1 2 3 4" -- "$cur")); return ;;
    --screen|--window|--rect|--crop|--exclude|--size|--fps|--frames|--seconds|--png-every) return ;;
  esac
  local target="--screen --rect --window --mode --crop --exclude --size --fit --fill --stretch --no-cursor"
  case "$command" in
    list) COMPREPLY=($(compgen -W "--json" -- "$cur")) ;;
    capture)
      COMPREPLY=($(compgen -W "$target --fps --frames --seconds --pixel-buffer --png --png-every --raw --log
        --log-level --json" -- "$cur")) ;;
    shot)
      if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$target --log --log-level" -- "$cur"))
      else
        COMPREPLY=($(compgen -f -- "$cur"))
      fi ;;
    thumbnails) COMPREPLY=($(compgen -W "--size --icons-only --png --log --log-level" -- "$cur")) ;;
  esac
}
complete -F _vumo_capture vumo-capture
