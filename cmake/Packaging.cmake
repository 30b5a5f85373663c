# The Debian packages, made by `cpack -G DEB` from a Release build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does the whole of it):
#   docmint      docmint, docmint-batch, scrivex, libdocmint.so.0 with its soname link, the window
#                module, the data folder (share/docmint), the desktop entry, the icons and the
#                manual pages;
#   docmint-dev  the public header, docmint.pc and the libdocmint.so link to build against.
# Every install rule without a component of its own belongs to docmint (the default component
# name, set before the subsystems are added); the rules for building against the library name
# the component "dev".
set(CPACK_PACKAGE_NAME docmint)
set(CPACK_PACKAGE_VENDOR "Docmint")
set(CPACK_PACKAGE_CONTACT "Docmint maintainers <maintainers@docmint.example>")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL docmint dev)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # docmint_<version>-1_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DOCMINT_PACKAGE_NAME docmint)
# The first line is the synopsis; each further line becomes a line of the long description.
set(CPACK_COMPONENT_DOCMINT_DESCRIPTION "converter of PDF files into Word documents
Docmint turns each PDF file into a Word document whose text sits in blocks at
the places of the PDF, with its pictures and straight lines. It runs in a small
window or headless from the command line (docmint -m); docmint-batch converts
whole folders, several files at once, and serves as the unit of work of a
cluster scheduler (--shard K/N). The package also holds
libdocmint, a C library that opens PDF files and exports their pages as page
objects, SVG, bitmaps and plain text, with their outline and links.")
# The libraries the programs link are found by dpkg-shlibdeps; what they load at run time is
# named by hand: the engine's character tables, the toolkit's platform plugins (the window
# module, loaded when there is a display) and the fonts the capture maps PDF fonts to.
set(CPACK_DEBIAN_DOCMINT_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DOCMINT_PACKAGE_DEPENDS
  "poppler-data, qt6-qpa-plugins, fonts-liberation, fonts-dejavu-core")
# The documents name the PDF's own font families; these give word processors on this machine the
# same families or ones of the same metrics (Latin Modern for TeX's Computer Modern, URW for the
# PostScript fonts, Carlito and Caladea for Calibri and Cambria, Liberation for Arial, Times New
# Roman and Courier New).
set(CPACK_DEBIAN_DOCMINT_PACKAGE_RECOMMENDS
  "fonts-lmodern, fonts-urw-base35, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-liberation2")
# A shlibs file for libdocmint.so.0 (the window module, which has no soname, is left out of it
# with a warning), and ldconfig run at the end of every installation and removal through the
# ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DOCMINT_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME docmint-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "converter of PDF files into Word documents - development files
The C header of libdocmint, its pkg-config file (docmint.pc) and the link
libdocmint.so, for building programs against the library.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "docmint (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")

include(CPack)
