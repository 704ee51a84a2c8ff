#pragma once
// Whether a whole disk of sysfs is a disk a hypervisor gives its guest (virtio, Xen, Hyper-V, or a
// disk model the hypervisor names). Such a disk's "rotational" flag describes nothing real: hosts
// report 1 by default whatever stands behind the image, so a seek penalty cannot be told from it.
#include <string>

namespace vx::platform {

// `diskDir` is the whole disk's folder in sysfs (".../block/vda"), links resolved.
bool isVirtualDisk(const std::string& diskDir);

}  // namespace vx::platform
