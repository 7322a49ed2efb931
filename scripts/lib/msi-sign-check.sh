#!/usr/bin/env bash
# scripts/lib/msi-sign-check.sh BUILD_DIR WORK: checks the signing of the Windows build's program and package
# (scripts/package --windows --sign) with a throw-away certificate authority and code-signing certificate
# made in WORK:
#  - the signed telvora.exe, the telvora.exe packed in the signed MSI, and the MSI itself each verify against
#    that authority, and fail against another;
#  - a wrong password signs nothing;
#  - the signed program still runs under Wine (WINEPREFIX, the tests' prefix).
set -euo pipefail
build=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/lib/windows-sign.sh
source "$here/windows-sign.sh"

fail() {
  echo "msi-sign-check: FAILED: $*" >&2
  exit 1
}
step() { echo "== $*"; }

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
cd "$work"

# authority NAME: a self-signed authority NAME.pem with its key NAME.key.
authority() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout "$1.key" -out "$1.pem" -subj "/CN=$1" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}
step "a throw-away authority and a code-signing certificate from it, in a password-protected PKCS#12 file"
authority "Telvora test signing authority"
authority "Another authority"
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
  -subj "/CN=Telvora test publisher/O=Telvora" 2>/dev/null
openssl x509 -req -in signer.csr -CA "Telvora test signing authority.pem" \
  -CAkey "Telvora test signing authority.key" -CAcreateserial -days 2 -out signer.pem \
  -extfile <(printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature \
    extendedKeyUsage=codeSigning) 2>/dev/null
openssl rand -hex 16 >password
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile "Telvora test signing authority.pem" \
  -out signer.pfx -passout file:password
export TELVORA_SIGN_PFX=$work/signer.pfx

step "a wrong password signs nothing"
printf 'not the password' >wrong-password
if TELVORA_SIGN_PASSWORD_FILE=$work/wrong-password windows_sign "$build/bin/telvora.exe" wrong.exe 2>/dev/null; then
  fail "signing with a wrong password succeeded"
fi
[ ! -s wrong.exe ] || fail "signing with a wrong password left wrong.exe"

step "sign the program, pack it, sign the package (the password from a variable)"
TELVORA_SIGN_PASSWORD=$(cat password) msi=$(windows_signed_msi "$build")
program=$build/packages/signed/program/telvora.exe
mkdir packed
(cd packed && msiextract "$msi" >/dev/null)
packed=$(find packed -name telvora.exe)
[ -n "$packed" ] || fail "no telvora.exe in $msi"
cmp -s "$packed" "$program" || fail "the package holds another telvora.exe than the signed one"

for file in "$program" "$msi"; do
  step "osslsigncode verify $(basename "$file")"
  osslsigncode verify -CAfile "Telvora test signing authority.pem" -in "$file" | tee verify.out |
    grep -E 'Signer|Subject:|Signature verification|Number of verified'
  grep -q '^Signature verification: ok' verify.out || fail "$file does not verify against the authority"
  grep -q 'Subject: /CN=Telvora test publisher/O=Telvora' verify.out || fail "$file is not signed by the publisher"
  if osslsigncode verify -CAfile "Another authority.pem" -in "$file" >/dev/null 2>&1; then
    fail "$file verifies against an authority that did not issue its certificate"
  fi
done
if osslsigncode verify -CAfile "Telvora test signing authority.pem" -in "$build/bin/telvora.exe" >/dev/null 2>&1; then
  fail "the unsigned build verifies"
fi

step "the signed program runs under Wine"
version=$(WINEDEBUG=-all wine "$program" --version 2>/dev/null | tr -d '\r')
[[ $version == "telvora "* ]] || fail "the signed telvora.exe --version printed: $version"
echo "   $version"
step "msi-sign-check: passed"
