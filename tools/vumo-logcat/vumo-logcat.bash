# bash completion for vumo-logcat
_vumo_logcat() {
  local cur prev
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  case "$prev" in
    -l|--level) COMPREPLY=($(compgen -W "debug info warning error critical" -- "$cur")); return ;;
    -m|--module|-k|--key) return ;;
  esac
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "--follow --module --level --key --help" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -F _vumo_logcat vumo-logcat
