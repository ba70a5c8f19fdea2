#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; a second run returns at once.
set -euo pipefail
packages=(qt6-base-dev libpcre2-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev cmake
          ninja-build pkg-config g++ ccache xvfb xauth fonts-dejavu-core clang libclang-rt-14-dev
          qt6-translations-l10n qt6-charts-dev rapidjson-dev libarchive-dev libxml2-dev
          libstrophe-dev libsecret-1-dev libxxhash-dev libsqlite3-dev prosody openssl lintian
          desktop-file-utils dpkg-dev file x11-utils libstemmer-dev
          weechat-dev weechat-headless weechat-plugins ngircd
          libpurple-dev finch pidgin libpurple-bin python3-dbus tmux dbus locales)
missing=()
for package in "${packages[@]}"; do
  # Installed means unpacked and configured: a removed package whose configuration files stay
  # is still known to dpkg, but holds nothing the build or the tests can use.
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
# The messenger plug-ins' Russian texts are tested in a Russian locale.
has_russian_locale() { locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; }
[ ${#missing[@]} -eq 0 ] && has_russian_locale && exit 0
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
add_russian_locale() {
  has_russian_locale && return 0
  # Listed in locale.gen, so that locale-gen keeps it when the package is upgraded.
  $SUDO sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'ru_RU\.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
}
[ ${#missing[@]} -eq 0 ] && { add_russian_locale; exit 0; }
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
# Packages install no running services (the XMPP and IRC servers are started by their tests only): a
# policy-rc.d that refuses every start, for the time of the install.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  trap '$SUDO rm -f "$policy"' EXIT
fi
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
add_russian_locale
