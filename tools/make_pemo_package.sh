#!/usr/bin/env bash
# Packs the Pemo kit's shipped script package from src/sdk/pemo/script_package into the resource
# bundle (src/resources/RorezodAzodOze_RIV_Oderoz.bundle/js.zip), signed with the project's package
# key. With --new-keys it first makes a fresh key pair: the private key goes to
# tests/support/pemo_package_key.pem (never to src/), the certificate to the bundle's
# public_key.der, and the public key text into src/sdk/pemo/package/rz_sdk_update_verify.cpp.
# The scripts "rezidar.js", "local.js", "config.js" and the page "local.html" are copied unzipped
# into the bundle too. Run by hand after changing the scripts; it builds the tool in ./build when needed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bundle="$root/src/resources/RorezodAzodOze_RIV_Oderoz.bundle"
key="$root/tests/support/pemo_package_key.pem"

cmake --build "$build" --target pemo_package_sign >/dev/null
tool="$build/tools/pemo_package/pemo_package_sign"
mkdir -p "$bundle"

if [ "${1:-}" = "--new-keys" ]; then
  public="$("$tool" keys "$key" "$bundle/public_key.der")"
  python3 - "$root/src/sdk/pemo/package/rz_sdk_update_verify.cpp" "$public" <<'PY'
import re, sys
path, key = sys.argv[1:3]
text = open(path).read()
lines = "\n".join('    "%s"' % key[i:i + 96] for i in range(0, len(key), 96))
text = re.sub(r'(kBuiltInPublicKey =\n)(    ".*"\n)*    ".*";\n', lambda m: m.group(1) + lines + ";\n", text)
open(path, "w").write(text)
PY
fi

"$tool" pack "$key" "$root/src/sdk/pemo/script_package" "$bundle/js.zip"
# The facade reads these three scripts and the local page straight from the bundle as well.
for file in rezidar.js local.js config.js; do
  cp "$root/src/sdk/pemo/script_package/js/$file" "$bundle/$file"
done
cp "$root/src/sdk/pemo/script_package/local.html" "$bundle/local.html"
