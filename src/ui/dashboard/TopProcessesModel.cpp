/*
 * Turns each sampled process into a row model, keeping the input's order; no processes give no
 * rows.
 */
#include "ui/dashboard/TopProcessesModel.h"

namespace tavelin {

TopProcessesModel makeTopProcesses(const TopProcessesInput& input)
{
    TopProcessesModel model;
    model.rows.reserve(input.processes.size());
    for (const ProcessSample& process : input.processes)
        model.rows.push_back(processRowModel(process, false));
    return model;
}

} // namespace tavelin
