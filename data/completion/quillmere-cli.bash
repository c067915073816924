# bash completion for quillmere-cli
# Commands first, then each command's options, the ratings 1 to 5 after
# --rating, and folders everywhere an operand may stand; files (the shell's
# own completion) for an undo file.

_quillmere_cli_folders() {
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY+=($(compgen -d -- "$1"))
}

_quillmere_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W 'match rate undo --help --version' -- "$cur"))
    return
  fi

  local command=${COMP_WORDS[1]} options options_ended=0 i
  for ((i = 2; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && options_ended=1
  done
  if ((options_ended)); then
    _quillmere_cli_folders "$cur"
    return
  fi

  case $command in
    rate)
      if [[ $prev == --rating ]]; then
        COMPREPLY=($(compgen -W '1 2 3 4 5' -- "$cur"))
        return
      fi
      if [[ $cur == --rating=* ]]; then
        COMPREPLY=($(compgen -P --rating= -W '1 2 3 4 5' -- "${cur#--rating=}"))
        return
      fi
      if [[ $prev == --undo-file ]]; then
        compopt -o default 2>/dev/null
        return
      fi
      options='--rating --from-selects --json --dry-run --undo-file --help --'
      ;;
    undo)
      options='--json --help --'
      compopt -o default 2>/dev/null
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
      fi
      return
      ;;
    match)
      options='--json --from-selects --help --'
      ;;
    *)
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    _quillmere_cli_folders "$cur"
  fi
}

complete -F _quillmere_cli quillmere-cli
