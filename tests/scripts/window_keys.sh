# Keys for the window under a virtual display, sourced by the window's
# input test and its start-up benchmark: reading what the window shows through
# the clipboard, and leaving the first-run welcome by "先看演示".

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
