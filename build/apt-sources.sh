# shellcheck shell=bash
# Sourced by the scripts that fetch Debian source packages (fetch-lua.sh,
# fetch-source.sh): a private apt configuration whose source list repeats the
# machine's own "deb" entries as "deb-src", so nothing outside the
# distribution is named and the machine's own configuration is left alone.

# private_apt DIR: writes the configuration into DIR (an empty folder the
# caller removes), sets the array apt_opts to the options that point apt-get
# and apt-cache at it, and fetches its package lists.
private_apt() {
    local dir=$1 f
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/sources.list.d"
    : >"$dir/sources.list"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$dir/sources.list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        sed -e 's/^Types:.*/Types: deb-src/' "$f" >"$dir/sources.list.d/$(basename "$f")"
    done
    apt_opts=(-o "Dir::Etc::SourceList=$dir/sources.list"
              -o "Dir::Etc::SourceParts=$dir/sources.list.d"
              -o "Dir::State::Lists=$dir/lists"
              -o "Dir::Cache=$dir/cache"
              -o "Debug::NoLocking=1")
    if [ "$(id -u)" = 0 ]; then apt_opts+=(-o "APT::Sandbox::User=root"); fi
    apt-get "${apt_opts[@]}" -qq update >&2
}
