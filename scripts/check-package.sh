#!/usr/bin/env bash
# Checks the Debian packages that scripts/package.sh built, on this machine, as root:
#   1. every library each packaged ELF file needs (ldd) belongs (dpkg -S) to a package in the
#      closure of docmint's Depends;
#   2. apt-get installs both packages, and ldconfig knows libdocmint.so.0 afterwards;
#   3. a new user with fresh config and cache folders converts examples/sample.pdf from a folder
#      of their own with the installed /usr/bin/docmint; -b lands in that user's
#      ~/.config/docmint/config.ini, and nothing is written into the installation; the same user
#      converts a folder with /usr/bin/docmint-batch, which leaves their settings as they were;
#   4. `man docmint` and `man docmint-batch` render;
#   5. apt-get purge removes both packages and every file they installed.
# The packages it installed and the user are removed again whatever happens, and man-db's
# setting is put back; a docmint the machine already had is left alone (the check refuses to run).
#
#   bash scripts/check-package.sh [folder with the .deb files]   (default: build-release/packages)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
packages=$(cd "${1:-$root/build-release/packages}" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "check-package.sh installs packages: run it as root." >&2; exit 2; }
export DEBIAN_FRONTEND=noninteractive

deb=$(ls "$packages"/docmint_*.deb)
dev=$(ls "$packages"/docmint-dev_*.deb)
work=$(mktemp -d)
user="docmint-check-$$"
user_made=0
installing=0      # set once this script starts installing: only then does it purge
man_db_setting=   # man-db's auto-update answer before this script changed it
fail() { echo "FAIL: $*" >&2; exit 1; }

# Before anything is changed: a docmint the machine already has is never touched.
for package in docmint docmint-dev; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
    rm -rf "$work"
    fail "$package is already installed; purge it first"
  fi
done

cleanup() {
  if [ "$installing" = 1 ]; then
    apt-get purge -y -q docmint docmint-dev >/dev/null 2>&1 || true
  fi
  if [ -n "$man_db_setting" ]; then
    echo "man-db man-db/auto-update boolean $man_db_setting" | debconf-set-selections || true
  fi
  [ "$user_made" = 0 ] || userdel -r "$user" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# ---- 1. Libraries of the packaged ELF files against the Depends closure -------------------------
echo "== libraries"
dpkg-deb -x "$deb" "$work/unpacked"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The font families the documents name are recommended.
recommends=$(dpkg-deb -f "$deb" Recommends)
for font in fonts-lmodern fonts-urw-base35 fonts-crosextra-carlito fonts-crosextra-caladea \
    fonts-liberation2; do
  case ", $recommends," in
    *", $font,"*) ;;
    *) fail "Recommends does not name $font: $recommends" ;;
  esac
done
# Package names of the Depends field (versions and alternatives' bars dropped), then everything
# they depend on in turn.
mapfile -t named < <(tr ',|' '\n\n' <<<"$depends" | sed -e 's/(.*)//' -e 's/:any//' | tr -d ' ' |
  grep -v '^$')
mapfile -t closure < <(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${named[@]}" | grep -v '^ ' | tr -d '<>' | sort -u)
in_closure() {
  local name
  for name in "${closure[@]}" "${named[@]}"; do [ "$name" = "$1" ] && return 0; done
  return 1
}
# The package that holds a library; /lib and /usr/lib are one folder here, but dpkg knows each
# file under the name its package gives it.
owner() {
  local path=$1 candidate
  for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
    dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 | cut -d, -f1 | grep . && return 0
  done
  return 1
}
elf_count=0
while IFS= read -r -d '' file; do
  file -b "$file" | grep -q '^ELF' || continue
  elf_count=$((elf_count + 1))
  shown=${file#"$work/unpacked"}
  while read -r line; do
    case $line in
      *"not found"*) fail "$shown needs a library that is not there: $line" ;;
      *"=> /"*) library=$(sed -e 's/.*=> \([^ ]*\).*/\1/' <<<"$line") ;;
      /*) library=${line%% *} ;;
      *) continue ;;  # the kernel's linux-vdso
    esac
    package=$(owner "$library") || fail "$shown needs $library, which no package holds"
    in_closure "$package" || fail "$shown needs $library of $package, which Depends does not bring"
  done < <(ldd "$file")
done < <(find "$work/unpacked" -type f -print0)
[ "$elf_count" -ge 4 ] || fail "only $elf_count ELF files in $deb"
echo "$elf_count ELF files: every library comes with Depends"

# ---- 2. Installation ---------------------------------------------------------------------------
echo "== install"
# The manual page index is not rebuilt on every installation (slow); man finds the page anyway.
# The setting is put back at the end.
man_db_setting=$(debconf-show man-db 2>/dev/null | sed -n 's/^[* ]*man-db\/auto-update: *//p')
man_db_setting=${man_db_setting:-true}
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
installing=1
(cd "$packages" && apt-get install -y -q "./$(basename "$deb")" "./$(basename "$dev")") >/dev/null
ldconfig -p | grep -q 'libdocmint\.so\.0 ' || fail "ldconfig does not know libdocmint.so.0"
mapfile -t installed < <(dpkg -L docmint docmint-dev | grep -v '^/\.$' | sort -u)
for path in /usr/bin/docmint /usr/bin/docmint-batch /usr/bin/scrivex /usr/share/docmint/help.html \
    /usr/share/applications/docmint.desktop /usr/include/docmint/pdflib.h; do
  printf '%s\n' "${installed[@]}" | grep -qx "$path" || fail "$path is not in the packages"
done
pkg-config --exists docmint 2>/dev/null ||
  PKG_CONFIG_PATH=$(dirname "$(printf '%s\n' "${installed[@]}" | grep '/docmint\.pc$')") \
    pkg-config --exists docmint || fail "pkg-config does not find docmint"

# ---- 3. A new user converts the sample from their own folder -----------------------------------
echo "== conversion as a new user"
useradd -m -s /bin/bash "$user"
user_made=1
home=$(getent passwd "$user" | cut -d: -f6)
mkdir "$home/papers"
cp "$root/examples/sample.pdf" "$home/papers/x.pdf"
chown -R "$user:" "$home/papers"
touch "$work/before"
sleep 1  # a file written in the same second as the mark would not count as newer
as_user() {
  runuser -u "$user" -- env -i -C "$home/papers" HOME="$home" USER="$user" LANG=C.UTF-8 \
    PATH=/usr/bin:/bin "$@"
}
status=0
as_user /usr/bin/docmint -q -m -i x.pdf -o x.doc || status=$?
[ "$status" -eq 0 ] || fail "docmint -q -m -i x.pdf -o x.doc exited with $status"
[ -s "$home/papers/x.doc" ] || fail "no document was written"
head -c 5 "$home/papers/x.doc" | grep -q '{\\rtf' || fail "x.doc is not a document"
status=0
as_user /usr/bin/docmint -q -m -b 42 -i x.pdf -o y.doc || status=$?
[ "$status" -eq 0 ] || fail "docmint -b 42 exited with $status"
grep -qx 'CharSpaces=42' "$home/.config/docmint/config.ini" ||
  fail "-b 42 is not in $home/.config/docmint/config.ini"
# The batch converter: a folder with a subfolder, two workers, a report; the user's settings are
# only read.
mkdir -p "$home/papers/folder/more"
cp "$root/examples/sample.pdf" "$home/papers/folder/a.pdf"
cp "$root/examples/sample.pdf" "$home/papers/folder/more/b.pdf"
chown -R "$user:" "$home/papers"
settings_before=$(cat "$home/.config/docmint.INI" "$home/.config/docmint/config.ini" | md5sum)
status=0
as_user /usr/bin/docmint-batch -j 2 --zoom 150 --report batch.jsonl folder converted >/dev/null ||
  status=$?
[ "$status" -eq 0 ] || fail "docmint-batch -j 2 --report batch.jsonl folder converted exited with $status"
for document in converted/a.doc converted/more/b.doc; do
  head -c 5 "$home/papers/$document" | grep -q '{\\rtf' || fail "docmint-batch wrote no $document"
done
[ "$(grep -c '"status":"done"' "$home/papers/batch.jsonl")" -eq 2 ] ||
  fail "the batch's report does not list both files as done: $(cat "$home/papers/batch.jsonl")"
[ "$(cat "$home/.config/docmint.INI" "$home/.config/docmint/config.ini" | md5sum)" = "$settings_before" ] ||
  fail "docmint-batch changed the user's settings"
echo "docmint-batch converted a folder of two files; the user's settings are unchanged"
written=$(find /usr -xdev -newer "$work/before" \( -type f -o -type l \) 2>/dev/null | head -n 5)
[ -z "$written" ] || fail "the program wrote into /usr: $written"
echo "converted; -b stored in ~/.config/docmint/config.ini; nothing written under /usr"

# ---- 4. The manual page ------------------------------------------------------------------------
echo "== man docmint, man docmint-batch"
page=$(MANPAGER=cat MANWIDTH=80 man docmint 2>&1) || fail "man docmint: $page"
grep -q 'docmint' <<<"$page" || fail "man docmint shows no page"
echo "$page" | head -n 3
page=$(MANPAGER=cat MANWIDTH=80 man docmint-batch 2>&1) || fail "man docmint-batch: $page"
grep -q 'docmint-batch' <<<"$page" || fail "man docmint-batch shows no page"

# ---- 5. Purge ----------------------------------------------------------------------------------
echo "== purge"
apt-get purge -y -q docmint docmint-dev >/dev/null
left=()
for path in "${installed[@]}"; do
  if [ -L "$path" ] || [ -f "$path" ]; then
    left+=("$path")
  elif [ -d "$path" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
    left+=("$path/")  # a folder only the packages had made
  fi
done
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
userdel -r "$user" 2>/dev/null || true
user_made=0
echo "package check passed: ${#installed[@]} paths installed and removed"
