/* Preloaded into Audacity by its test: Debian 12's Audacity sets SUIL_MODULE_DIR to its build's
   empty PKGLIBDIR, after which suil cannot find the wrapper that embeds an X11 UI in GTK 3. This
   library ignores that one setting, so that suil looks where Debian installed it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

int setenv (const char* name, const char* value, int overwrite)
{
    static int (*next) (const char*, const char*, int);
    if (strcmp (name, "SUIL_MODULE_DIR") == 0)
        return 0;
    if (next == NULL)
        *(void**) &next = dlsym (RTLD_NEXT, "setenv");
    return next (name, value, overwrite);
}
