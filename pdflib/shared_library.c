/* The shared library's own translation unit; its contents come from the pdflib archive. */
#include "docmint/pdflib.h"
