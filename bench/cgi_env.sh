# Sourced by the webcgi benches: runs a program as the web server runs webcgi, and signs in once.
# Needs $root (the sandbox), $bin (the build's bin/) and $work (a scratch folder).
#
#   cgi_env PATH_INFO BODY-FILE PROGRAM [ARGS...]   BODY-FILE "-": a GET without a body
#   sign_in                                         sets $cookie to the session cookie of admin

login_body='{"userName":"admin","md5":"21232f297a57a5a743894a0e4a801fc3"}'

cgi_env() {
  local length=0
  [ "$2" != "-" ] && length=$(stat -c %s "$2")
  env -i NVR_ROOT="$root" PATH=/usr/bin:/bin GATEWAY_INTERFACE=CGI/1.1 SERVER_PROTOCOL=HTTP/1.1 \
    SCRIPT_NAME=/cgi-bin/webcgi REMOTE_ADDR=127.0.0.1 HTTP_HOST=127.0.0.1 QUERY_STRING= PATH_INFO="$1" \
    REQUEST_METHOD="$([ "$2" = "-" ] && echo GET || echo POST)" CONTENT_TYPE=application/json \
    CONTENT_LENGTH="$length" HTTP_COOKIE="${cookie:-}" "${@:3}"
}

# Every code but the sign-in needs a session: one sign-in, and its cookie on every request.
sign_in() {
  printf '%s' "$login_body" >"$work/login.body"
  local session
  session=$(cgi_env /1000 "$work/login.body" "$bin/webcgi" <"$work/login.body" 2>/dev/null |
            sed -n 's/^Set-Cookie: sessionId=\([0-9]*\);.*/\1/p')
  [ -n "$session" ] || { echo "bench: the sign-in gave no session" >&2; return 1; }
  cookie="sessionId=$session"
}
