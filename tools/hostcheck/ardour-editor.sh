#!/bin/bash
# Opens VarnixPlayer's editor in Debian's Ardour 7 on a virtual X display, as a user does (Mixer
# window, a double click on the plug-in), and drives it with xdotool, for checks by eye.
#
#   ardour-editor.sh start <plug-in folder> [work folder]   Xvfb :77 with openbox, a private
#       home, a session with a MIDI track that plays the plug-in (ardour-session.lua), Ardour on
#       the Dummy back end, the editor open; prints the editor's origin on the screen.
#   ardour-editor.sh menu ENTRY                   right click on the header's background and choose
#       the main menu's entry whose title begins so ("Load Bank", "Save Program", ...)
#   ardour-editor.sh click X Y [button [count]]   click at (X, Y) of the editor (button 3: right)
#   ardour-editor.sh dialog X Y                   click at (X, Y) of the editor's open dialog or alert
#       (the mapping dialog: "Note number in the file name" 16 112, "OK" 248 182; the question
#       of Del: "Clear Current" 302 74)
#   ardour-editor.sh page browser|macro           the page switch: "Browse" in the macro page's header,
#       or "Macro" at the Browser page's foot; the editor's window then shows that page
#   ardour-editor.sh drag X1 Y1 X2 Y2 [shift]     press at (X1, Y1) of the editor (on a row's name),
#       move to (X2, Y2) in steps and release there, with Shift held from mid-way when asked (the
#       browser's file copy and move: a Shift-drop on a folder row of the tree or the folder pane,
#       or beside the folder pane's rows into the folder it shows; then "dialog 185 134" is "Copy")
#   ardour-editor.sh at X Y [button]              click at (X, Y) of the screen
#   ardour-editor.sh key KEY...                   xdotool keys (Delete, ctrl+z, Return, ...)
#   ardour-editor.sh type TEXT                    types into the window that has the keyboard
#   ardour-editor.sh choose PATH                  answers the open zenity file dialog with a file
#       (open or save), or with every file of a folder when PATH ends in "/" (multiple selection);
#       the plug-in opens zenity only when started with VARNIX_FILE_DIALOG_HELPER=zenity in the
#       environment, else its own dialog, which the clicks, keys and text above drive
#   ardour-editor.sh shot FILE [editor]           a screenshot (of the editor alone with "editor")
#   ardour-editor.sh stop                         ends Ardour, openbox and Xvfb
#
# Needs: apt-get install ardour xvfb openbox xdotool zenity imagemagick x11-utils. The work folder
# (default /tmp/varnix-ardour-editor) keeps the state between calls; ARDOUR_DISPLAY picks another
# display than :77.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=${VARNIX_ARDOUR_WORK:-/tmp/varnix-ardour-editor}
export DISPLAY=${ARDOUR_DISPLAY:-:77}
fail() { echo "ardour-editor: $*" >&2; exit 1; }

private_home() {
  export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_CACHE_HOME=$WORK/home/.cache
  export XDG_DATA_HOME=$WORK/home/.local/share XDG_STATE_HOME=$WORK/home/.local/state VARNIX_HOME=$WORK/varnix
  unset XDG_RUNTIME_DIR
}

# The editor's window: the plug-in's 769 x 460 window inside Ardour's plug-in window.
editor_origin() {
  xwininfo -root -tree 2>/dev/null | awk '/ 769x460\+0\+0 /{ split($NF, a, "+"); print a[2], a[3]; exit }'
}

wait_for_window() {  # name pattern, seconds
  local found
  for _ in $(seq 1 $((2 * $2))); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.5
  done
  return 1
}

start() {
  local folder=${1:?plug-in folder}
  [ -f "$folder/VarnixPlayer.so" ] || fail "no VarnixPlayer.so in $folder"
  WORK=${2:-$WORK}
  rm -rf "$WORK" && mkdir -p "$WORK" || fail "cannot make $WORK"
  echo "$WORK" > /tmp/varnix-ardour-editor.work
  private_home
  export LXVST_PATH=$(cd "$folder" && pwd)
  mkdir -p "$XDG_CONFIG_HOME/ardour7" "$XDG_CACHE_HOME"
  # No first-start wizard; the Dummy back end, started at once.
  touch "$XDG_CONFIG_HOME/ardour7/.a7"
  cat > "$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="44100" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1"><MIDIDevices/></State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst-scanner -f "$LXVST_PATH/VarnixPlayer.so" \
    > "$WORK/scan.log" 2>&1 || fail "the VST scanner failed: $(tail -3 "$WORK/scan.log")"
  # Ardour takes the index only when it is newer than the library.
  for v in "$XDG_CACHE_HOME"/ardour7/vst/*.v2i; do touch -d "@$(($(stat -c %Y "$LXVST_PATH/VarnixPlayer.so") + 1))" "$v"; done
  timeout 120 ardour7-lua "$HERE/ardour-session.lua" "$WORK/session" > "$WORK/session.log" 2>&1 ||
    fail "no session: $(tail -3 "$WORK/session.log")"
  if ! xdpyinfo > /dev/null 2>&1; then
    Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
    echo $! > "$WORK/xvfb.pid"
    sleep 2
  fi
  openbox > "$WORK/openbox.log" 2>&1 &
  echo $! > "$WORK/openbox.pid"
  sleep 1
  ardour -n -a "$WORK/session/varnix.ardour" > "$WORK/ardour.log" 2>&1 &
  echo $! > "$WORK/ardour.pid"
  local main
  main=$(wait_for_window " - Ardour" 60) || fail "Ardour's main window did not come"
  sleep 3
  # A warning at the session's start ("Engine I/O device has changed") takes its OK.
  warning=$(xdotool search --onlyvisible --name "^$" 2>/dev/null | while read -r w; do
    xwininfo -id "$w" 2>/dev/null | grep -q "Width: 4[0-9][0-9]$" && echo "$w"; done | head -1)
  [ -n "$warning" ] && { xdotool windowactivate --sync "$warning" key Return; sleep 1; }
  # Where the main window's inside is (xdotool counts the frame twice under openbox).
  read -r X Y <<< "$(xwininfo -id "$main" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}')"
  # The Mixer window ("Mix", top right), then a double click on the strip's first processor.
  xdotool mousemove $((X + 1326)) $((Y + 71)) click 1
  sleep 3
  xdotool mousemove $((X + 335)) $((Y + 186)) click --repeat 2 --delay 80 1
  for _ in $(seq 1 20); do
    case $(editor_origin) in "" | "0 0") sleep 0.5 ;; *) break ;; esac
  done
  sleep 2
  [ -n "$(editor_origin)" ] || fail "the plug-in's editor did not open (see $WORK/ardour.log)"
  echo "editor at $(editor_origin)"
}

# The main menu's entries top down, "-" a separator (the layer's popup: 3 pixels of frame, entries
# 19 high, separators 9).
MENU=("Clear All" "Clear Current Program" - "Load Bank" "Save Bank" "Save as Default Bank" -
      "Load Program/Sample(s)" "Load Sample(s) (Replace)" "Save Program" - "Reload Samples" - "Upgrade"
      "Quillmark on the Web" - "Help" "Version History" - "IMSTA" - "About Content" "About VarnixPlayer")
HEADER_X=600 HEADER_Y=38  # a spot of the header's background

case ${1:-} in
  start) shift; start "$@" ;;
  menu)
    read -r ex ey <<< "$(editor_origin)"
    [ -n "${ex:-}" ] || fail "no editor open"
    y=3 found=
    for entry in "${MENU[@]}"; do
      if [ "$entry" = - ]; then y=$((y + 9)); continue; fi
      case $entry in "$2"*) found=1; break ;; esac
      y=$((y + 19))
    done
    [ -n "$found" ] || fail "no menu entry $2"
    xdotool mousemove $((ex + HEADER_X)) $((ey + HEADER_Y)); sleep 0.3; xdotool click 3; sleep 1
    xdotool mousemove $((ex + HEADER_X + 30)) $((ey + HEADER_Y + y + 9)); sleep 0.3; xdotool click 1 ;;
  click)
    read -r ex ey <<< "$(editor_origin)"
    [ -n "${ex:-}" ] || fail "no editor open"
    xdotool mousemove $((ex + $2)) $((ey + $3)); sleep 0.3
    xdotool click --repeat "${5:-1}" --delay 80 "${4:-1}" ;;
  at) xdotool mousemove "$2" "$3"; sleep 0.3; xdotool click "${4:-1}" ;;
  page)
    read -r ex ey <<< "$(editor_origin)"
    [ -n "${ex:-}" ] || fail "no editor open"
    case ${2:-} in
      browser) px=742 py=30 ;;
      macro) px=738 py=432 ;;
      *) fail "page browser or page macro" ;;
    esac
    xdotool mousemove $((ex + px)) $((ey + py)); sleep 0.3; xdotool click 1; sleep 1 ;;
  drag)
    read -r ex ey <<< "$(editor_origin)"
    [ -n "${ex:-}" ] || fail "no editor open"
    xdotool mousemove $((ex + $2)) $((ey + $3)); sleep 0.3; xdotool mousedown 1; sleep 0.3
    # In steps, so the drag starts past its threshold and each view on the way hears the pointer.
    # Shift goes down once the drag runs: pressed with Shift, a row extends the selection instead.
    for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
      xdotool mousemove $((ex + $2 + ($4 - $2) * i / 12)) $((ey + $3 + ($5 - $3) * i / 12)); sleep 0.1
      [ "$i" = 6 ] && [ "${6:-}" = shift ] && xdotool keydown shift
    done
    sleep 0.5; xdotool mouseup 1; sleep 0.3
    [ "${6:-}" = shift ] && xdotool keyup shift
    sleep 1 ;;
  dialog)
    read -r dx dy <<< "$(xwininfo -root -tree | awk '/QuillmarkModalWindowClass/{ split($NF, a, "+"); print a[2], a[3]; exit }')"
    [ -n "${dx:-}" ] || fail "no dialog open"
    xdotool mousemove $((dx + $2)) $((dy + $3)); sleep 0.3; xdotool click 1 ;;
  key) shift; xdotool key --delay 100 "$@" ;;
  type) xdotool type --delay 30 "$2" ;;
  choose)
    dialog=$(wait_for_window "^(Load|Save|Import|Select|Repair|Search|Replace|Locate).*" 10) || fail "no file dialog"
    xdotool windowactivate --sync "$dialog" 2>/dev/null
    # Slowly: the name field's completion list would take keys typed while it comes up.
    xdotool key ctrl+l ctrl+a; sleep 0.5; xdotool type --delay 90 "$2"; sleep 1
    case $2 in
      */) # The folder's files, all of them: into the folder (without the name GTK completes), then
          # select all.
        xdotool key Delete Return; sleep 1.5; xdotool key ctrl+a; sleep 0.5; xdotool key Return ;;
      *) xdotool key Return ;;
    esac ;;
  shot)
    if [ "${3:-}" = editor ]; then
      read -r ex ey <<< "$(editor_origin)"
      import -window root -crop "769x460+$ex+$ey" "$2"
    else
      import -window root "$2"
    fi ;;
  stop)
    WORK=$(cat /tmp/varnix-ardour-editor.work 2>/dev/null || echo "$WORK")
    for p in ardour openbox xvfb; do [ -f "$WORK/$p.pid" ] && kill "$(cat "$WORK/$p.pid")" 2>/dev/null; done
    true ;;
  *) sed -n '2,32p' "$0"; exit 64 ;;
esac
