// Registration of the compiled-in pictures.
#include "LumevaraResources.h"

#include <QtGlobal>

void initLumevaraResources()
{
    Q_INIT_RESOURCE(lumevara);
}
