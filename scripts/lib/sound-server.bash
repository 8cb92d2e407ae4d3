# Sourced by scripts/with-test-session and scripts/run.
#
# start_sound_server DIR starts a private PulseAudio server that keeps all its
# files in DIR: its default input is a source that plays a steady tone
# (TALVIO_TEST_TONE_HZ, 440 Hz), its default output a null sink that plays
# nowhere. The tone is played into a sink of its own and heard through that
# sink's monitor: like a microphone it hands over its sound every few
# milliseconds (a sine source hands it over in blocks of two seconds, whatever
# latency a client asks for). A loopback keeps the source at a low latency
# from the start, so that a client that asks for one loses nothing while the
# source changes over. Clients reach it through PULSE_SERVER; PULSE_CLIENTCONFIG turns off
# the autospawn of a user's own server. Sets SOUND_SERVER_PID; the caller kills
# it. Returns 1 (and changes nothing) where pulseaudio is missing or does not
# start.
start_sound_server() {
  local dir="$1"
  SOUND_SERVER_PID=""
  command -v pulseaudio >/dev/null 2>&1 || return 1
  local tone="${TALVIO_TEST_TONE_HZ:-440}"
  mkdir -p -m 700 "$dir" "$dir/state"
  printf 'autospawn = no\n' >"$dir/client.conf"
  cat >"$dir/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$dir/native
load-module module-null-sink sink_name=talvio_null sink_properties=device.description=Null_Output
load-module module-null-sink sink_name=talvio_tone_feed rate=48000 channels=1 sink_properties=device.description=Tone_Feed
load-module module-sine sink=talvio_tone_feed frequency=$tone
load-module module-remap-source master=talvio_tone_feed.monitor source_name=talvio_tone source_properties=device.description=Test_Tone
load-module module-null-sink sink_name=talvio_tone_drain rate=48000 channels=1 sink_properties=device.description=Tone_Drain
load-module module-loopback source=talvio_tone sink=talvio_tone_drain latency_msec=20 source_dont_move=true sink_dont_move=true
set-default-sink talvio_null
set-default-source talvio_tone
PA
  # No D-Bus: the server must not take names on the bus the tests use.
  PULSE_RUNTIME_PATH="$dir" PULSE_STATE_PATH="$dir/state" DBUS_SESSION_BUS_ADDRESS=disabled: \
    pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target=file:"$dir/server.log" --log-level=warn </dev/null >/dev/null 2>&1 &
  local pid=$!
  local up=""
  for _ in $(seq 1 100); do
    if PULSE_SERVER="unix:$dir/native" PULSE_CLIENTCONFIG="$dir/client.conf" PULSE_COOKIE="$dir/cookie" \
      pactl info >/dev/null 2>&1; then
      up=1
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$up" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  SOUND_SERVER_PID="$pid"
  export PULSE_SERVER="unix:$dir/native" PULSE_CLIENTCONFIG="$dir/client.conf" PULSE_COOKIE="$dir/cookie"
  export TALVIO_TEST_TONE_HZ="$tone"
}

# True when a running sound server (PulseAudio, or PipeWire's PulseAudio
# service) offers an input that is not just the monitor of an output. Never
# spawns a server to find out.
sound_input_available() {
  command -v pactl >/dev/null 2>&1 || return 1
  local conf inputs
  conf="$(mktemp)"
  printf 'autospawn = no\n' >"$conf"
  inputs="$(PULSE_CLIENTCONFIG="$conf" pactl list short sources 2>/dev/null | awk '$2 !~ /\.monitor$/' || true)"
  rm -f "$conf"
  [ -n "$inputs" ]
}
