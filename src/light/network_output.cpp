// The editor's frames over the network. The editor program loads this part, and
// Qt Network with it, from a module of its own once it has a light to send to
// (network_module.cpp); its tests and brev link it as it stands.

#include "light/editor_light.h"
#include "light/network_target.h"

namespace light {

namespace {

class NetworkOutput : public FrameOutput {
public:
    explicit NetworkOutput(const DmxSender::Target& target)
        : m_target(target), m_sender(target, QStringLiteral("Brevanto")) {}
    bool send(const DmxData& data) override { return m_sender.send(data, kDmxSlots); }
    bool finish() override { return m_sender.finish(); }
    std::string error() const override {
        return "cannot send to " + m_target.address.toString().toStdString() + ": " +
               m_sender.errorString().toStdString();
    }

private:
    DmxSender::Target m_target;
    DmxSender m_sender;
};

}  // namespace

std::unique_ptr<FrameOutput> makeNetworkOutput(const LightSettings& settings, std::string& error) {
    const auto target = targetOf(settings, &error);
    if (!target) {
        return nullptr;
    }
    return std::make_unique<NetworkOutput>(*target);
}

}  // namespace light
