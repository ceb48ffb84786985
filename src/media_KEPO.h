// The media area: live-stream and talk URLs.
#ifndef QUELMAR_SRC_MEDIA_KEPO_H
#define QUELMAR_SRC_MEDIA_KEPO_H

#include "src/kepo_area.h"

namespace ns_Marobi {

class CKepoMedia : public CKepoArea {
};

} // namespace ns_Marobi

#endif
