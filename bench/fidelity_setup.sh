#!/usr/bin/env bash
# Installs the programs that make the fidelity set's PDFs beyond LibreOffice's own: pdfTeX and
# LuaTeX with the LaTeX classes, groff with its PostScript device and preprocessors, ReportLab,
# WeasyPrint (HTML printed to PDF) and Ghostscript (PostScript to PDF). The bench needs them; the
# tests and CI do not, so scripts/install-deps.sh leaves them out.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  texlive-latex-base texlive-latex-recommended texlive-fonts-recommended texlive-luatex
  groff ghostscript
  python3-reportlab
  weasyprint
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "${packages[@]}"
