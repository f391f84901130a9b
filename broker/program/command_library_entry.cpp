// The entry of the broker's command library (see command_library.h).

#include "broker/program/broker_program.h"
#include "broker/program/command_library.h"

extern "C" __attribute__((visibility("default"))) bool LumexoBrokerExecute(
    const lumexo::BrokerRequest* request) {
    return request && lumexo::ExecuteBrokerRequest(*request);
}
