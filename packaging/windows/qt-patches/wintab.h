/* Debian's qt6-base source (+dfsg) leaves out src/3rdparty/wintab, which the Windows platform
   plugin includes for pen tablets. Wine's LGPL headers of the same interface (libwine-dev:
   wintab.h, saved as wine_wintab.h beside this file, and pktdef.h, wintabx.h) stand in, with the
   two macros they take from Wine's own headers. */
#ifndef TIRABEL_WINTAB_STAND_IN_H
#define TIRABEL_WINTAB_STAND_IN_H
#include <windows.h>
#ifndef DECL_WINELIB_TYPE_AW
#  ifdef UNICODE
#    define DECL_WINELIB_TYPE_AW(type) typedef type##W type;
#  else
#    define DECL_WINELIB_TYPE_AW(type) typedef type##A type;
#  endif
#endif
#ifndef API
#  define API WINAPI
#endif
#include "wine_wintab.h"
#endif
