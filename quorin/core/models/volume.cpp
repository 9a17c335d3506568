#include "quorin/core/models/volume.h"

#include "quorin/core/protocol/message/master_volume_message.h"
#include "quorin/core/protocol/message/volume_message.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

void Volume::setOutput(int channel, double dB)
{
    const auto value = whole(dB * 100);
    if (!checkChannel("Volume.setOutput", channel) || !checkNumber("Volume.setOutput", value))
        return;
    DataCenter::instance().activeMode.volumes[channel] = *value;
    notify();
    VolumeMessage(channel).send();
}

double Volume::output(int channel) const
{
    return isChannel(channel) ? DataCenter::instance().activeMode.volumes[channel] / 100.0 : 0.0;
}

void Volume::setMaster(double dB)
{
    const auto value = whole(dB);
    if (!checkNumber("Volume.setMaster", value))
        return;
    DataCenter::instance().masterVolume = *value;
    notify();
    MasterVolumeMessage().send();
}

double Volume::master() const
{
    return static_cast<double>(DataCenter::instance().masterVolume);
}

} // namespace quorin
