// The entry of the broker's command library (see command_library.h).

#include "broker/broker_program.h"
#include "broker/command_library.h"

extern "C" __attribute__((visibility("default"))) bool LumexoBrokerExecute(
    const lumexo::BrokerRequest* request) {
    return request && lumexo::ExecuteBrokerRequest(*request);
}
