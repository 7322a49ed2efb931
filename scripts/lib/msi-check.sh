#!/usr/bin/env bash
# scripts/lib/msi-check.sh MSI WORK: checks Telvora's Windows Installer package under Wine, in a Wine prefix
# of its own made afresh in WORK (scripts/package --windows --check runs it):
#  - a silent per-machine install with SERVER and WEB_PREFIX: the files, the Start menu shortcut, the
#    Apps & features entry; the installed telvora.exe reads the INI beside it (its first request goes to
#    that server and prefix);
#  - an upgrade to a newer package keeps an INI the administrator edited and a Pendrix.dll placed beside the
#    program, and replaces the program;
#  - the uninstall leaves no file, shortcut or registry key of ours, only the administrator's Pendrix.dll;
#  - an install without properties gives the INI every key commented; an older package refuses to replace
#    a newer one; an INI placed before the first install is kept as it is, and removed with the package.
# Nothing leaves WORK: the prefix is there, and Wine's menu builder, which would copy the shortcut and its
# icon into the desktop's menus of the user running the check, is switched off.
set -euo pipefail
msi=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
make_msi=$root/packaging/windows/make_msi.py

fail() {
  echo "msi-check: FAILED: $*" >&2
  exit 1
}
step() { echo "== $*"; }

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# Wine hands variables starting with QT_ to its programs under this prefix only.
export WINEQT_QPA_FONTDIR=/usr/share/wine/fonts
drive_c=$WINEPREFIX/drive_c
folder="$drive_c/Program Files/Telvora"
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# The package's own values, read from its tables.
property() { msiinfo export "$1" Property | awk -F'\t' -v p="$2" '$1 == p { print $2 }' | tr -d '\r'; }
product_code=$(property "$msi" ProductCode)
upgrade_code=$(property "$msi" UpgradeCode)
version=$(property "$msi" ProductVersion)
component_ids=$(msiinfo export "$msi" Component | tail -n +4 | cut -f2 | tr -d '\r')
# The form in which Windows Installer writes a GUID into its registry keys.
packed() {
  local g=${1//[\{\}-]/}
  local out="" i
  out+=$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")
  for ((i = 16; i < 32; i += 2)); do out+=${g:i+1:1}${g:i:1}; done
  echo "$out"
}

step "package $msi: version $version, product $product_code, upgrade code $upgrade_code"
files=$(msiinfo export "$msi" File | tail -n +4 | cut -f3 | tr -d '\r' | sort | tr '\n' ' ')
[ "$files" = "telvora.exe telvora.ini " ] || fail "the package holds $files, not telvora.exe and telvora.ini alone"

step "a newer package for the upgrade: the same program with its file version raised"
mkdir -p "$work/newer"
(cd "$work/newer" && msiextract "$msi" >/dev/null && msiinfo extract "$msi" Icon.telvora.ico >telvora.ico)
newer_program=$(find "$work/newer" -name telvora.exe)
newer_ini=$(find "$work/newer" -name telvora.ini)
IFS=. read -r major minor patch <<<"$version"
newer_version=$major.$minor.$((patch + 1))
python3 - "$newer_program" "$((patch + 1))" <<'EOF'
# VS_FIXEDFILEINFO: the third number is the high half of the less significant file and product versions.
import struct, sys
path, patch = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, "rb").read())
at = data.find(struct.pack("<I", 0xFEEF04BD))
for field in (at + 12, at + 20):
    struct.pack_into("<I", data, field, (patch << 16) | (struct.unpack_from("<I", data, field)[0] & 0xFFFF))
open(path, "wb").write(data)
EOF
newer_msi=$work/telvora-newer.msi
python3 "$make_msi" --program "$newer_program" --ini "$newer_ini" --icon "$work/newer/telvora.ico" \
  --version "$newer_version" --out "$newer_msi" >/dev/null
newer_code=$(property "$newer_msi" ProductCode)
[ "$newer_code" != "$product_code" ] || fail "the newer package has the same product code"
[ "$(property "$newer_msi" UpgradeCode)" = "$upgrade_code" ] || fail "the newer package has another upgrade code"

step "a Wine prefix of its own: $WINEPREFIX"
wineboot --init >/dev/null 2>&1
wine winecfg -v win10 >/dev/null 2>&1
wineserver -w
export_registry() {
  local hive
  for hive in HKLM HKCU; do
    wine reg export "$hive" "$work/$hive.reg" /y >/dev/null 2>&1 || fail "wine reg export $hive"
    iconv -f UTF-16 -t UTF-8 "$work/$hive.reg"
  done
}
list_files() { (cd "$drive_c" && find . -type f | sort); }
# Every way our registry keys name us: the product, the upgrade code and the components, in both forms.
ours=(-e Telvora -e "${product_code//[\{\}]/}" -e "${newer_code//[\{\}]/}" -e "${upgrade_code//[\{\}]/}"
  -e "$(packed "$product_code")" -e "$(packed "$newer_code")" -e "$(packed "$upgrade_code")")
for id in $component_ids; do ours+=(-e "${id//[\{\}]/}" -e "$(packed "$id")"); done
export_registry | grep -i -F "${ours[@]}" && fail "the fresh prefix already names Telvora"
list_files >"$work/files-before"

# msiexec ARGS...: runs Windows Installer silently with a log of its own; sets $status and $log.
runs=0
msiexec() {
  runs=$((runs + 1))
  log=$work/msiexec-$runs.log
  status=0
  wine msiexec "$@" /qn /l*v "$log" >>"$work/wine.out" 2>&1 || status=$?
  wineserver -w
}

# The helpdesk server the installed program is pointed at: it logs the path of every request.
server_log=$work/requests.log
python3 -u - >"$server_log" 2>&1 <<'EOF' &
import http.server
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        print("GET " + self.path)
        self.send_response(200)
        self.send_header("Content-Length", "1")
        self.end_headers()
        self.wfile.write(b"0")
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print("port %d" % server.server_address[1])
server.serve_forever()
EOF
started+=($!)
for _ in $(seq 50); do grep -q '^port ' "$server_log" && break; sleep 0.1; done
port=$(sed -n 's/^port //p' "$server_log")
[ -n "$port" ] || fail "the test helpdesk server did not start"

# program_asks PREFIX: starts the installed telvora.exe offscreen and waits until it asks the test server
# for the operator count under PREFIX, which only the INI beside it can have told it.
program_asks() {
  local prefix=$1 pid tries
  : >"$work/program.log"
  (cd "$work" && exec wine "C:\\Program Files\\Telvora\\telvora.exe" -platform offscreen) \
    >"$work/program.log" 2>&1 &
  pid=$!
  started+=("$pid")
  for ((tries = 0; tries < 600; tries++)); do
    grep -q "^GET ${prefix}active_ops.php" "$server_log" && break
    kill -0 "$pid" 2>/dev/null || fail "telvora.exe ended: $(cat "$work/program.log")"
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  grep -q "^GET ${prefix}active_ops.php" "$server_log" ||
    fail "telvora.exe did not ask for ${prefix}active_ops.php in 60 s; it asked: $(grep '^GET' "$server_log")"
}

# The Start menu entry: Windows puts a per-machine package's into the common Start menu; Wine 8 resolves
# ProgramMenuFolder to the user's even then, so either is accepted and the check says which.
shortcut() {
  local common="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Telvora.lnk"
  local user
  user=$(find "$drive_c/users" -path '*/Start Menu/Programs/Telvora.lnk' 2>/dev/null | head -n 1)
  if [ -f "$common" ]; then echo "$common"; elif [ -n "$user" ]; then echo "$user"; fi
}

step "install silently: msiexec /i $(basename "$msi") /qn SERVER=127.0.0.1:$port WEB_PREFIX=/installed/"
msiexec /i "$msi" SERVER="127.0.0.1:$port" WEB_PREFIX=/installed/
[ "$status" = 0 ] || fail "the install ended with $status (log: $log)"
installed=$(cd "$folder" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "./telvora.exe ./telvora.ini " ] || fail "installed in $folder: $installed"
ini_template=$newer_ini
ini="$folder/telvora.ini"
# The example as packaged, then the two values in a [CONNECTION] section of their own.
head -c "$(stat -c %s "$ini_template")" "$ini" | cmp -s - "$ini_template" ||
  fail "the installed INI does not begin with the packaged example"
tail -c +"$(($(stat -c %s "$ini_template") + 1))" "$ini" |
  cmp -s - <(printf '[CONNECTION]\r\nSERVER=127.0.0.1:%s\r\nWEB_PREFIX=/installed/\r\n' "$port") ||
  fail "the INI's values: $(tail -n 4 "$ini")"
link=$(shortcut)
[ -n "$link" ] || fail "no Telvora.lnk in the Start menu"
echo "   shortcut: ${link#"$drive_c"/}"
# A shell link holds its paths in 8-bit and UTF-16 strings.
link_strings=$({ strings "$link"; strings -e l "$link"; } | tr -d '\r')
grep -qxF 'C:\Program Files\Telvora\telvora.exe' <<<"$link_strings" || fail "the shortcut does not start the program"
grep -qxF 'C:\Program Files\Telvora\' <<<"$link_strings" || fail "the shortcut does not start in the program's folder"
grep -qF "C:\\windows\\Installer\\$product_code\\telvora.ico" <<<"$link_strings" ||
  fail "the shortcut has not the package's icon"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
entry=$(wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r') || fail "no Apps & features entry $uninstall_key"
for value in "DisplayName    REG_SZ    Telvora" "Publisher    REG_SZ    Telvora" \
  "DisplayVersion    REG_SZ    $version" 'InstallLocation    REG_SZ    C:\Program Files\Telvora\'; do
  grep -qF "$value" <<<"$entry" || fail "the Apps & features entry lacks \"$value\": $entry"
done
product_icon=$(wine reg query "HKLM\\Software\\Classes\\Installer\\Products\\$(packed "$product_code")" /v ProductIcon |
  tr -d '\r' | sed -n 's/.*ProductIcon    REG_SZ    //p')
[ "$product_icon" = "C:\\windows\\Installer\\$product_code\\telvora.ico" ] || fail "the product's icon: $product_icon"
[ -f "$drive_c/windows/Installer/$product_code/telvora.ico" ] || fail "the product's icon file is missing"
# The program names the files it uses: its INI and the remote-control server, both beside it.
help=$(wine "C:\\Program Files\\Telvora\\telvora.exe" --help 2>/dev/null | tr -d '\r')
for path in 'C:\Program Files\Telvora\telvora.ini' 'C:\Program Files\Telvora\Pendrix.dll'; do
  [[ $'\n'"$help"$'\n' == *" $path"$'\n'* ]] || fail "telvora.exe --help does not name $path: $help"
done
program_asks /installed/
echo "   installed; the program asked 127.0.0.1:$port for /installed/active_ops.php"

step "the administrator edits the INI and places Pendrix.dll; upgrade to $newer_version, SERVER given again"
printf '[CONNECTION]\r\nSERVER=127.0.0.1:%s\r\nWEB_PREFIX=/edited/\r\n' "$port" >"$ini"
cp "$ini" "$work/edited.ini"
echo "the helpdesk's remote-control server" >"$folder/Pendrix.dll"
msiexec /i "$newer_msi" SERVER=upgrade.invalid WEB_PREFIX=/upgrade/
[ "$status" = 0 ] || fail "the upgrade ended with $status"
cmp -s "$ini" "$work/edited.ini" || fail "the upgrade changed the INI: $(cat "$ini")"
[ -f "$folder/Pendrix.dll" ] || fail "the upgrade removed Pendrix.dll"
installed_version=$(python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import make_msi
print(".".join(map(str, make_msi.file_version(sys.argv[2]))))' "$(dirname "$make_msi")" "$folder/telvora.exe")
[ "$installed_version" = "$newer_version.0" ] || fail "the upgrade left telvora.exe $installed_version"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the older version is still registered"
newer_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$newer_code"
wine reg query "$newer_key" 2>/dev/null | tr -d '\r' | grep -qF "DisplayVersion    REG_SZ    $newer_version" ||
  fail "the newer version is not registered"
[ -n "$(shortcut)" ] || fail "the upgrade lost the shortcut"
program_asks /edited/
echo "   upgraded in place; the INI kept as edited, the program read it"

step "uninstall: msiexec /x"
msiexec /x "$newer_msi"
[ "$status" = 0 ] || fail "the uninstall ended with $status"
left=$(cd "$folder" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./Pendrix.dll " ] || fail "left in $folder: $left (only Pendrix.dll, the administrator's, belongs there)"
[ -z "$(shortcut)" ] || fail "the shortcut is left: $(shortcut)"
rm "$folder/Pendrix.dll"
rmdir "$folder"
list_files >"$work/files-after"
diff "$work/files-before" "$work/files-after" >"$work/files.diff" ||
  fail "files added or removed in C: since before the install: $(cat "$work/files.diff")"
if export_registry | grep -i -F "${ours[@]}"; then
  fail "registry entries of ours are left (above)"
fi
echo "   nothing of ours left in C: or the registry"

step "install the newer without properties: the INI is the example, every key commented"
msiexec /i "$newer_msi"
[ "$status" = 0 ] || fail "the install ended with $status"
cmp -s "$ini" "$ini_template" || fail "the INI is not the packaged example: $(tail -n 4 "$ini")"

# Tried on a version installed directly: under Wine, removing the older version during an upgrade also
# deletes the newer one's entry under the upgrade code, so no later package finds it.
step "an older package does not replace the newer"
msiexec /i "$msi"
[ "$status" != 0 ] || fail "the older package installed over the newer (log: $log)"
grep -aqF "WIX_DOWNGRADE_DETECTED = $newer_code" "$log" || fail "the older package failed, but not for the newer (log: $log)"
wine reg query "$newer_key" >/dev/null 2>&1 || fail "the refused downgrade removed the newer version"

msiexec /x "$newer_msi"
[ "$status" = 0 ] || fail "the uninstall ended with $status"
[ ! -e "$folder" ] || fail "$folder is left after the uninstall"

step "an INI placed before the first install: kept as it is, SERVER given or not; the uninstall removes it"
mkdir -p "$folder"
printf '[CONNECTION]\r\nSERVER=placed.example.cz\r\n' >"$ini"
cp "$ini" "$work/placed.ini"
msiexec /i "$msi" SERVER=other.example.cz WEB_PREFIX=/other/
[ "$status" = 0 ] || fail "the install ended with $status"
cmp -s "$ini" "$work/placed.ini" || fail "the install changed the INI placed before it: $(cat "$ini")"
msiexec /x "$msi"
[ "$status" = 0 ] || fail "the uninstall ended with $status"
[ ! -e "$folder" ] || fail "left after the uninstall: $(cd "$folder" && find . | tr '\n' ' ')"

step "msi-check: passed"
