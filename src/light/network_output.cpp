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
    bool ready() const { return m_sender.isReady(); }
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
    auto output = std::make_unique<NetworkOutput>(*target);
    // No port to send from (all in use, say): made again later, as a host not found.
    if (!output->ready()) {
        error = output->error();
        return nullptr;
    }
    return output;
}

}  // namespace light
