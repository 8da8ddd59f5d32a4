// Second of the two source files of the component that include the shared key names; it builds its own set.
#include "settingskeys/keynamesetlisting.h"

namespace KeyNameConstants {

const KeyNameSet& GetSecondUnitKeyNames()
{
    static const KeyNameSet s_keyNames = ListKeyNamesOfThisUnit();
    return s_keyNames;
}

} // namespace KeyNameConstants
