#!/usr/bin/env bash
# Builds a container image of Docmint from its Debian package, without any image registry:
#   1. the image's root file system, made by mmdebstrap from Debian 12's packages (the minimal
#      base, then the docmint package with everything it depends on: Poppler, the fonts, ...),
#      written as build-release/image/docmint-<version>.tar, which `podman import` and
#      `docker import` take;
#   2. its file list checked: docmint, scrivex and docmint-batch, the library, the data folder, the
#      manual pages and the fonts are there, and no compiler is;
#   3. where podman can run containers on this machine: the tarball imported into a private
#      podman store (removed afterwards) and run without network; docmint-batch converts
#      examples/sample.pdf (and a copy in a subfolder) in a folder mounted into it. Where podman
#      cannot run, the script says why and ends after step 2.
# Not part of .ci/run: it downloads some hundred megabytes of packages.
#
#   bash scripts/container-image.sh [folder with the .deb files]   (default: build-release/packages,
#                                                                    made by scripts/package.sh
#                                                                    when missing)
# Afterwards, to run the image (docmint-batch --help by default):
#   podman import --change 'CMD ["/usr/bin/docmint-batch","--help"]' \
#       build-release/image/docmint-<version>.tar localhost/docmint:<version>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "container-image.sh installs packages and builds a root file system: run it as root." >&2; exit 2; }
DOCMINT_WITH_OFFICE=0 DOCMINT_WITH_CONTAINER=1 bash "$root/scripts/install-deps.sh" >/dev/null
packages="${1:-$root/build-release/packages}"
if ! ls "$packages"/docmint_*.deb >/dev/null 2>&1; then
  [ -n "${1:-}" ] && { echo "no docmint_*.deb in $packages" >&2; exit 2; }
  bash "$root/scripts/package.sh"
fi
deb=$(ls "$packages"/docmint_*.deb | head -n 1)
version=$(dpkg-deb -f "$deb" Version)
out="$root/build-release/image"
image="$out/docmint-$version.tar"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The package goes into the new root under the path it has outside; a copy in the private folder
# (under /tmp, which the image is emptied of) leaves nothing of this machine's paths in it.
cp "$deb" "$work/$(basename "$deb")"
deb="$work/$(basename "$deb")"
chmod 755 "$work"

# ---- 1. The root file system -------------------------------------------------------------------
echo "== root file system from Debian 12 and $(basename "$deb")"
# The apt lists and the downloaded packages are left out of the image; the package manager stays
# usable (apt-get update brings the lists back).
# The package is given by its path; mmdebstrap's file-mirror-automount hook makes that path
# reach dpkg inside the new root (and removes it afterwards).
mmdebstrap --quiet --variant=minbase --aptopt='Acquire::Check-Valid-Until "false"' \
  --hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount --include="$deb" \
  --customize-hook='chroot "$1" apt-get clean' \
  --customize-hook='rm -rf "$1"/var/lib/apt/lists/* "$1"/tmp/*' \
  bookworm "$image"
echo "$image: $(du -h "$image" | cut -f1)"

# ---- 2. The file list --------------------------------------------------------------------------
echo "== file list"
tar -tf "$image" | sed -e 's|^\./|/|' | sort >"$work/files"
for path in /usr/bin/docmint /usr/bin/scrivex /usr/bin/docmint-batch \
    "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libdocmint.so.0" \
    /usr/share/docmint/help.html; do
  grep -qx "$path" "$work/files" || fail "$path is not in the image"
done
for page in docmint docmint-batch scrivex; do
  grep -Eqx "/usr/share/man/man1/$page\.1(\.gz)?" "$work/files" ||
    fail "the manual page of $page is not in the image"
done
grep -q '^/usr/share/fonts/truetype/liberation.*/LiberationSans-Regular\.ttf$' "$work/files" ||
  fail "the Liberation fonts are not in the image"
grep -q '^/usr/share/fonts/truetype/dejavu/DejaVuSans\.ttf$' "$work/files" ||
  fail "the DejaVu fonts are not in the image"
grep -q '^/usr/share/poppler/' "$work/files" || fail "the engine's character tables are not in the image"
if grep -Fq "${work#/}" "$work/files"; then
  fail "the image holds this machine's $work"
fi
if grep -Eq '^/usr/bin/(gcc|g\+\+|cc|c\+\+|cmake)$' "$work/files"; then
  fail "the image holds a compiler"
fi
echo "$(wc -l <"$work/files") paths; the programs, the library, the data folder, the manual pages and the fonts are there"

# ---- 3. A conversion inside the image ----------------------------------------------------------
echo "== conversion inside the image"
# A store of its own on the plain vfs driver, runc (crun refuses a machine whose cgroup v2
# hierarchy has controllers while v1 is mounted), and open-file and process limits no higher than
# a sandboxed machine lets a container set: what this needs runs on a bare machine as well.
podman_in_private_store() {
  podman --root "$work/storage" --runroot "$work/run" --storage-driver=vfs \
    --cgroup-manager=cgroupfs --events-backend=file --runtime runc "$@"
}
# Limits of the container: the batch opens two pipes per worker, and starts three processes each.
container_limits=(--ulimit nofile=1024:1024 --ulimit nproc=4096:4096)
if ! podman_in_private_store import --quiet "$image" localhost/docmint:check >"$work/import.log" 2>&1; then
  echo "podman cannot import the image here: $(tail -n 3 "$work/import.log")"
  echo "image built and checked; not run"
  exit 0
fi
mkdir -p "$work/mount/in/more"
cp "$root/examples/sample.pdf" "$work/mount/in/sample.pdf"
cp "$root/examples/sample.pdf" "$work/mount/in/more/sample.pdf"
status=0
podman_in_private_store run --rm --network=none "${container_limits[@]}" \
  -v "$work/mount:/data" localhost/docmint:check \
  /usr/bin/docmint-batch -j 2 --report /data/report.jsonl /data/in /data/out \
  >"$work/run.log" 2>&1 || status=$?
if [ "$status" -ne 0 ] && ! [ -s "$work/mount/report.jsonl" ]; then
  # The container never ran the batch (no user namespaces, no cgroups, ... in this machine).
  echo "podman cannot run a container here (status $status): $(tail -n 3 "$work/run.log")"
  echo "image built and checked; not run"
  podman_in_private_store rmi --all >/dev/null 2>&1 || true
  exit 0
fi
cat "$work/run.log"
[ "$status" -eq 0 ] || fail "docmint-batch in the image exited with $status"
for document in out/sample.doc out/more/sample.doc; do
  head -c 5 "$work/mount/$document" | grep -q '{\\rtf' || fail "no $document from the image"
done
podman_in_private_store rmi --all >/dev/null 2>&1 || true
echo "image built and checked; docmint-batch converted the sample inside it"
