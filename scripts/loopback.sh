# Loopback addresses for the throwaway servers of scripts/test and
# scripts/demo, sourced by them. Every server listens on port 5432 of an
# address of its own; an address whose variable is set is used as it is, a
# default that another program holds is replaced by a free one.

# address_taken <address>: whether something answers on <address>:5432.
address_taken() {
  timeout 2 bash -c "exec 3<>/dev/tcp/$1/5432" 2>/dev/null
}

# choose_addresses <variable>=<default>...: exports each variable that is
# not set. When every default is free, the defaults; else the first block
# 127.0.<n>.* (n from 1) in which each default's last part is free, so the
# chosen addresses stay apart as the defaults are. Says on standard error
# which addresses were moved.
choose_addresses() {
  local pair name default unset=() taken=0
  for pair in "$@"; do
    name=${pair%%=*}
    [[ -n "${!name:-}" ]] && continue
    unset+=("$pair")
    address_taken "${pair#*=}" && taken=1
  done
  ((${#unset[@]} > 0)) || return 0
  local block=0
  if ((taken)); then
    local n free
    for n in $(seq 1 254); do
      free=1
      for pair in "${unset[@]}"; do
        default=${pair#*=}
        if address_taken "127.0.$n.${default##*.}"; then
          free=0
          break
        fi
      done
      if ((free)); then
        block=$n
        break
      fi
    done
    ((block > 0)) || {
      echo "no free block of loopback addresses for the test servers; set their variables" >&2
      return 1
    }
    echo "note: a default address is taken; using 127.0.$block.* instead" >&2
  fi
  for pair in "${unset[@]}"; do
    name=${pair%%=*}
    default=${pair#*=}
    ((block == 0)) || default="127.0.$block.${default##*.}"
    export "$name=$default"
  done
}
