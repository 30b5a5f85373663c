#!/usr/bin/env bash
# Writes the project's realistic sample document, examples/sample.pdf: three pages made by a real
# word processor (headless LibreOffice) from a flat ODF text document this script writes, with
# headings, paragraphs in two fonts and sizes, bold, italic and coloured words, a ruled table,
# a picture and a web link. Usage: scripts/make-sample.sh [output.pdf]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-examples/sample.pdf}

work=$(mktemp -d "${TMPDIR:-/tmp}/docmint-sample-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The picture: a 48 x 32 24-bit BMP with a colour gradient and a dark frame, written byte by byte.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
width=48 height=32
row=$((width * 3))  # 144 bytes, already a multiple of 4
size=$((54 + row * height))
{
  header="BM$(le32 $size)$(le32 0)$(le32 54)$(le32 40)$(le32 $width)$(le32 $height)$(le16 1)$(le16 24)$(le32 0)$(le32 $((row * height)))$(le32 2835)$(le32 2835)$(le32 0)$(le32 0)"
  printf "$header"
  for ((y = 0; y < height; y++)); do
    line=""
    for ((x = 0; x < width; x++)); do
      if ((x == 0 || y == 0 || x == width - 1 || y == height - 1)); then
        b=40 g=40 r=40
      else
        r=$((x * 255 / width)) g=$((y * 255 / height)) b=$((255 - x * 200 / width))
      fi
      line+=$(printf '\\x%02x\\x%02x\\x%02x' $b $g $r)
    done
    printf "$line"
  done
} >"$work/picture.bmp"
picture=$(base64 -w 76 "$work/picture.bmp")

lorem="The survey covered every branch office and the three regional warehouses. Figures were
collected at the end of each month and checked against the ledgers before they were entered
here, so that the totals in this report agree with the audited accounts."

cat >"$work/sample.fodt" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:meta><meta:title xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0">Quarterly Report</meta:title></office:meta>
 <office:font-face-decls>
  <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'" style:font-family-generic="roman"/>
  <style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'" style:font-family-generic="swiss"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties fo:margin-bottom="0.2cm"/>
   <style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt" fo:language="en" fo:country="GB"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Heading_1" style:display-name="Heading 1" style:family="paragraph" style:default-outline-level="1">
   <style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.3cm"/>
   <style:text-properties style:font-name="DejaVu Sans" fo:font-size="20pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Heading_2" style:display-name="Heading 2" style:family="paragraph" style:default-outline-level="2">
   <style:paragraph-properties fo:margin-top="0.3cm" fo:margin-bottom="0.2cm"/>
   <style:text-properties style:font-name="DejaVu Sans" fo:font-size="14pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Small" style:family="paragraph">
   <style:text-properties style:font-name="DejaVu Sans" fo:font-size="9pt"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm"
    fo:margin-bottom="2cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/>
  </style:page-layout>
  <style:style style:name="PageBreak" style:family="paragraph" style:parent-style-name="Heading_1">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <style:style style:name="Red" style:family="text"><style:text-properties fo:color="#c00000"/></style:style>
  <style:style style:name="Table" style:family="table">
   <style:table-properties style:width="16cm" table:align="left"/>
  </style:style>
  <style:style style:name="Cell" style:family="table-cell">
   <style:table-cell-properties fo:padding="0.1cm" fo:border="0.5pt solid #000000"/>
  </style:style>
  <style:style style:name="Picture" style:family="graphic">
   <style:graphic-properties style:wrap="none" style:vertical-pos="top" style:horizontal-pos="center"
    style:horizontal-rel="paragraph"/>
  </style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1"/>
 </office:master-styles>
 <office:body>
  <office:text>
   <text:h text:style-name="Heading_1" text:outline-level="1">Quarterly Report</text:h>
   <text:p text:style-name="Standard">This report sums up the <text:span text:style-name="B">third quarter</text:span>
    of the year. Sales rose in <text:span text:style-name="I">every</text:span> region, and the
    <text:span text:style-name="Red">northern</text:span> region grew fastest.</text:p>
   <text:p text:style-name="Standard">$lorem</text:p>
   <text:h text:style-name="Heading_2" text:outline-level="2">Method</text:h>
   <text:p text:style-name="Standard">$lorem</text:p>
   <text:p text:style-name="Small">The full data set is published at
    <text:a xlink:type="simple" xlink:href="https://www.example.com/report">www.example.com/report</text:a>
    together with the survey forms.</text:p>
   <text:h text:style-name="PageBreak" text:outline-level="1">Figures</text:h>
   <text:p text:style-name="Standard">The table lists the sales of each region in thousands.</text:p>
   <table:table table:name="Sales" table:style-name="Table">
    <table:table-column table:number-columns-repeated="4"/>
$(for rowdata in "Region|July|August|September" "North|120|135|150" "South|98|101|97" "East|110|112|118" "West|87|90|95"; do
    echo "    <table:table-row>"
    IFS='|' read -r -a cells <<<"$rowdata"
    for cell in "${cells[@]}"; do
      echo "     <table:table-cell table:style-name=\"Cell\" office:value-type=\"string\"><text:p text:style-name=\"Small\">$cell</text:p></table:table-cell>"
    done
    echo "    </table:table-row>"
  done)
   </table:table>
   <text:p text:style-name="Standard">$lorem</text:p>
   <text:h text:style-name="PageBreak" text:outline-level="1">Picture</text:h>
   <text:p text:style-name="Standard"><draw:frame draw:style-name="Picture" draw:name="Chart" text:anchor-type="paragraph"
     svg:width="8cm" svg:height="5.33cm"><draw:image><office:binary-data>$picture</office:binary-data></draw:image></draw:frame></text:p>
   <text:p text:style-name="Standard">The picture above shows the sales by region as a colour map.</text:p>
   <text:p text:style-name="Small">$lorem</text:p>
  </office:text>
 </office:body>
</office:document>
EOF

mkdir -p "$work/out" "$(dirname "$out")"
soffice --headless --norestore "-env:UserInstallation=file://$work/profile" \
  --convert-to pdf --outdir "$work/out" "$work/sample.fodt" >/dev/null
[ -s "$work/out/sample.pdf" ] || { echo "make-sample: the conversion produced no PDF" >&2; exit 1; }
cp "$work/out/sample.pdf" "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
