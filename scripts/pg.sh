# Sourced by the test command: starts and stops a throwaway PostgreSQL cluster on 127.0.0.1.
# Exports ZEB_TEST_PG_HOST, ZEB_TEST_PG_PORT, ZEB_TEST_PG_USER for the storage tests.
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

pg_start() {
  if [[ -z $pg_bin ]]; then
    echo "PostgreSQL is not installed; the server tests will be skipped" >&2
    return 0
  fi
  PG_DIR=$(mktemp -d /tmp/zeb-pg.XXXXXX)
  chmod 755 "$PG_DIR"
  chown postgres "$PG_DIR" 2>/dev/null || true
  local port=$((20000 + RANDOM % 20000))
  local run=()
  [[ $(id -u) == 0 ]] && run=(runuser -u postgres --)
  "${run[@]}" "$pg_bin/initdb" -D "$PG_DIR/data" -U postgres -E UTF8 --locale=C.UTF-8 --auth=trust >/dev/null
  "${run[@]}" "$pg_bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/log" \
    -o "-p $port -k $PG_DIR -c listen_addresses=127.0.0.1" -w start >/dev/null
  export ZEB_TEST_PG_HOST=127.0.0.1 ZEB_TEST_PG_PORT=$port ZEB_TEST_PG_USER=postgres ZEB_TEST_PG_DIR=$PG_DIR
  PG_RUN=("${run[@]}")
}

pg_stop() {
  [[ -n ${PG_DIR:-} ]] || return 0
  "${PG_RUN[@]}" "$pg_bin/pg_ctl" -D "$PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
  PG_DIR=
}
