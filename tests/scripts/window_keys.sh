# Keys for the window under a virtual display, sourced by the window's
# input test and its start-up benchmark: reading what the window shows through
# the clipboard, and leaving the first-run welcome by "先看演示".

# The first window whose name matches PATTERN, waiting up to SECONDS; fails
# when none appeared. xdotool's own wait dies of an X error (BadWindow) when
# a window goes away while it reads the windows' names, as the toolkit's
# short-lived windows do at start-up: a search that failed is asked again.
find_window() {
  find_until=$(($(date +%s) + $2))
  while [ "$(date +%s)" -lt "$find_until" ]; do
    found_window=$(xdotool search --name "$1" 2>/dev/null | head -n 1) || true
    if [ -n "$found_window" ]; then
      echo "$found_window"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# The clipboard's text; empty when nobody holds it or its holder does not answer.
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null || true; }

# Selects all and copies, after emptying the clipboard: a copy that selected
# nothing (an empty field) must not read back as whatever was copied before.
# xclip stays behind to hold the empty text, so its output must not be the
# caller's, or a command substitution would wait for it.
copy_selection() {
  printf '' | xclip -i -selection clipboard >/dev/null 2>&1
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  clipboard
}

# Presses the setup welcome's first button, "先看演示", and waits until the
# welcome has gone. Pressing again while the window is still switching over
# would land the keys in the main window, where Return could start a
# research with a half-typed word.
leave_welcome() {
  xdotool key Tab Return
  waited=0
  while [ "$waited" -lt 60 ]; do
    sleep 1
    case "$(copy_selection)" in
      *先看一遍*) ;;
      *) return 0 ;;
    esac
    waited=$((waited + 1))
  done
}

# Types WORD into the keyword field of WINDOW until the clipboard holds it
# back: keys sent before the page is up are lost, hence the tries. While the
# first-run setup fills the window the copy gives its welcome text instead,
# which is then left through "先看演示". A third argument names a command run
# before each try (with what is being done), to give up as soon as the window
# has gone. The words are ASCII: xdotool types other characters by remapping
# a key on the fly, which a loaded machine can overtake.
type_word() {
  tries=0
  while [ "$tries" -lt 60 ]; do
    if [ -n "${3:-}" ]; then "$3" "typing $2"; fi
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --window "$1" $((WIDTH / 2)) 26 click 1
    xdotool key ctrl+a BackSpace
    xdotool type --delay 30 "$2"
    copied=$(copy_selection)
    [ "$copied" = "$2" ] && return 0
    # With no field to type into, ctrl+a selected the page's own text; only
    # the setup's welcome gets Tab and Return, so that no stray key starts
    # a research in the window.
    case "$copied" in
      *先看一遍*) leave_welcome ;;
    esac
    tries=$((tries + 1))
    sleep 2
  done
  return 1
}
