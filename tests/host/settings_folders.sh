# Settings folders of its own for a test that runs the built plug-in in
# another program (sourced, not run; `work` names the test's folder): the
# per-user settings file (XDG_CONFIG_HOME), the all-users one (the first of
# XDG_CONFIG_DIRS, which root could otherwise write under /etc/xdg) and the
# one older versions kept under HOME all lie there, and start empty.
# The older all-users file lies in a fixed folder, /var/Orvik, which the test
# hides from itself when it could remove a file there: it sources
# older_settings_file.sh first.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CONFIG_DIRS="$work/xdg"
export XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME"
