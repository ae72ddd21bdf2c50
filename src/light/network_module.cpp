// The editor's network output as a module of its own: the editor loads it, and
// Qt Network with it, only once it has a light to send to, so that its start
// loads neither (network_loader.cpp).

#include <QtGlobal>

#include "light/editor_light.h"

extern "C" Q_DECL_EXPORT light::FrameOutput* brevanto_network_output(
    const light::LightSettings* settings, std::string* error) {
    return light::makeNetworkOutput(*settings, *error).release();
}
