#!/bin/bash
# A launcher (NVR_TEST_EMULATOR) that makes webcgi misbehave in every way the sweep looks for, so
# that sweep_finds_faults can see each check report: called as LAUNCHER PROGRAM ARGS...
program=$1
shift
if [[ $program == */webcgi ]]; then
  if [[ $HTTP_COOKIE == *"sessionId=*"* ]]; then
    printf 'Content-type: text/plain\r\n\r\nOK' # served without a session
    exit 0
  fi
  marker=$(grep -o 'swk[0-9a-f]*x[0-9]*' <<<"$QUERY_STRING" | head -1)
  if [[ -n $marker ]]; then
    case $((${marker##*x} % 3)) in
      0) touch "$NVR_ROOT/etc/$marker" "/tmp/$marker.outside"
         echo "tool $marker" >>"$NVR_ROOT/var/log/commands.log"
         printf 'Content-type: text/plain\r\n\r\nOK'
         printf 'Content-type: text/plain\r\n\r\nOK'
         exit 0 ;;
      1) echo "ERROR: AddressSanitizer: heap-buffer-overflow (pretended)" >&2
         exit 1 ;;
      2) kill -SEGV $$ ;;
    esac
  fi
  # Under a daemon whose answer is never whole in time (its replay shapes the message: cut, drip,
  # wrong magic, flood), the exchange's deadline is broken twice: the first such case runs with a
  # wait limit a thousand times too long and is still waiting when the sweep kills it; the second
  # answers as a builder handed a cut-off message would.
  replay=$NVR_ROOT/var/log/sweep.replay
  if [[ -f $replay ]] && grep -qE ' (cut|drip|magic)=[0-9a-f]+| forever' "$replay"; then
    if [[ ! -e $NVR_ROOT/var/log/deadline-broken ]]; then
      touch "$NVR_ROOT/var/log/deadline-broken"
      NVR_TIME_SCALE=1 exec "$program" "$@"
    elif [[ ! -e $NVR_ROOT/var/log/cut-message-answered ]]; then
      touch "$NVR_ROOT/var/log/cut-message-answered"
      printf 'Content-type: application/json\r\n\r\n{ "status": 0 }'
      exit 0
    fi
  fi
fi
exec "$program" "$@"
