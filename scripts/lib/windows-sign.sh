# Authenticode signing of the Windows build's files with Debian's osslsigncode; sourced by scripts/package
# and the signed package's check (scripts/lib/msi-sign-check.sh).
#   windows_sign IN OUT   signs IN into OUT with the certificate and key of TELVORA_SIGN_PFX (PKCS#12)
# The key's password comes from the file TELVORA_SIGN_PASSWORD_FILE, or else from the variable
# TELVORA_SIGN_PASSWORD; it never appears on a command line, where every user of the machine could read it.
# TELVORA_SIGN_TIMESTAMP, when set, is an RFC 3161 time-stamp authority's URL: a time-stamped signature
# stays valid after the certificate expires.

windows_sign() {
  local in=$1 out=$2
  local options=(-pkcs12 "$TELVORA_SIGN_PFX" -h sha256 -n Telvora)
  [ -f "${TELVORA_SIGN_PFX:-}" ] || { echo "windows_sign: no PKCS#12 file TELVORA_SIGN_PFX='${TELVORA_SIGN_PFX:-}'" >&2; return 1; }
  [ -z "${TELVORA_SIGN_TIMESTAMP:-}" ] || options+=(-ts "$TELVORA_SIGN_TIMESTAMP")
  rm -f "$out"
  if [ -n "${TELVORA_SIGN_PASSWORD_FILE:-}" ]; then
    osslsigncode sign "${options[@]}" -readpass "$TELVORA_SIGN_PASSWORD_FILE" -in "$in" -out "$out" >/dev/null
  else
    # printf is a shell builtin: the password reaches the pipe without a process whose arguments show it.
    osslsigncode sign "${options[@]}" -readpass <(printf '%s' "${TELVORA_SIGN_PASSWORD:-}") \
      -in "$in" -out "$out" >/dev/null
  fi
}

# windows_signed_msi BUILD_DIR: signs BUILD_DIR's telvora.exe, packs the signed copy into the MSI and signs
# that; prints the signed package's path (BUILD_DIR/packages/signed/). The unsigned package stays as built.
windows_signed_msi() {
  local build=$1 root version msi_version signed msi
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  cmake --build "$build" --target msi >/dev/null
  signed=$build/packages/signed
  mkdir -p "$signed/program"
  windows_sign "$build/bin/telvora.exe" "$signed/program/telvora.exe"
  msi_version=$(msiinfo export "$build/packages/telvora-$version-x64.msi" Property |
    awk -F'\t' '$1 == "ProductVersion" { print $2 }' | tr -d '\r')
  python3 "$root/packaging/windows/make_msi.py" --program "$signed/program/telvora.exe" \
    --ini "$build/packaging/telvora.ini" --icon "$build/packaging/telvora.ico" --version "$msi_version" \
    --out "$signed/unsigned.msi" >/dev/null
  msi=$signed/telvora-$version-x64.msi
  windows_sign "$signed/unsigned.msi" "$msi"
  rm -f "$signed/unsigned.msi"
  echo "$msi"
}
