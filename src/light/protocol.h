#pragma once

namespace light {

enum class Protocol { ArtNet, Sacn };

}  // namespace light
