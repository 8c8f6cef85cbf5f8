#!/bin/sh
# gluster-volume.sh up DIR | down DIR - a GlusterFS replica-2 volume on loopback for the tests:
# its own glusterd (working directory and volfile in DIR, listening on 127.0.0.1 only), two
# bricks in DIR/bricks, and the volume mounted twice with the FUSE client as two machines:
# DIR/m1 with the client's default options, DIR/m2 with --use-readdirp=no.
# "up" exits 77 when FUSE or the GlusterFS packages are missing. "down" unmounts, stops and
# reaps everything "up" started, also after a half-done "up", and removes nothing but DIR's
# contents it made.
set -u
cmd=${1:?up or down}
S=${2:?directory}
volume=letterstest

down() {
  for m in "$S/m1" "$S/m2"; do
    # Also a mount whose client has died (where mountpoint(1) cannot look).
    if grep -qs " $m fuse" /proc/mounts; then umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null; fi
  done
  if [ -f "$S/run/glusterd.pid" ]; then
    gluster --mode=script --glusterd-sock="$S/run/glusterd.socket" volume stop $volume force >/dev/null 2>&1
    gluster --mode=script --glusterd-sock="$S/run/glusterd.socket" volume delete $volume >/dev/null 2>&1
  fi
  # Whatever is left of this volume's processes (the clients, the bricks, glusterd) by PID.
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    pids=$(pgrep -f -- "$S/" 2>/dev/null | grep -v "^$$\$" || true)
    [ -z "$pids" ] && break
    if [ "$attempt" -lt 5 ]; then kill $pids 2>/dev/null; else kill -9 $pids 2>/dev/null; fi
    sleep 0.3
  done
  rm -rf "$S/glusterd" "$S/bricks" "$S/m1" "$S/m2" "$S/logs" "$S/run" "$S/glusterd.vol"
}

up() {
  if [ ! -c /dev/fuse ] || ! command -v glusterd >/dev/null 2>&1 || ! command -v glusterfs >/dev/null 2>&1 ||
     ! command -v gluster >/dev/null 2>&1 || [ ! -d /var/lib/glusterd ]; then
    echo "gluster-volume: FUSE (/dev/fuse) or the packages glusterfs-server glusterfs-client are missing" >&2
    exit 77
  fi
  mkdir -p "$S/glusterd" "$S/bricks/b1" "$S/bricks/b2" "$S/m1" "$S/m2" "$S/logs" "$S/run"
  cp -a /var/lib/glusterd/. "$S/glusterd/"
  cat >"$S/glusterd.vol" <<VOL
volume management
    type mgmt/glusterd
    option working-directory $S/glusterd
    option transport-type socket
    option transport.socket.bind-address 127.0.0.1
    option transport.socket.listen-port 24007
    option ping-timeout 0
    option event-threads 1
    option glusterd-sockfile $S/run/glusterd.socket
end-volume
VOL
  glusterd -f "$S/glusterd.vol" -l "$S/logs/glusterd.log" -p "$S/run/glusterd.pid" || return 1
  g="gluster --mode=script --glusterd-sock=$S/run/glusterd.socket"
  for i in $(seq 50); do $g volume list >/dev/null 2>&1 && break; sleep 0.1; done
  host=$(hostname)
  $g volume create $volume replica 2 "$host:$S/bricks/b1" "$host:$S/bricks/b2" force >"$S/logs/create.out" 2>&1 || return 1
  $g volume start $volume >"$S/logs/start.out" 2>&1 || return 1
  glusterfs --volfile-server=127.0.0.1 --volfile-id=$volume --pid-file="$S/run/m1.pid" \
    -l "$S/logs/m1.log" "$S/m1" || return 1
  glusterfs --use-readdirp=no --volfile-server=127.0.0.1 --volfile-id=$volume \
    --pid-file="$S/run/m2.pid" -l "$S/logs/m2.log" "$S/m2" || return 1
  for i in $(seq 100); do
    mountpoint -q "$S/m1" && mountpoint -q "$S/m2" && return 0
    sleep 0.1
  done
  return 1
}

case $cmd in
  up) if ! up; then echo "gluster-volume: the volume did not come up (logs in $S/logs):" >&2
        cat "$S"/logs/*.out >&2 2>/dev/null; tail -5 "$S"/logs/*.log >&2 2>/dev/null; down; exit 1; fi ;;
  down) down ;;
  *) echo "gluster-volume: up or down" >&2; exit 2 ;;
esac
