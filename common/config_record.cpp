// The one instance of the configuration record (zero until load_config).
#include "common/config_record.h"

ConfigRecord config_values;
