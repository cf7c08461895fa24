#include "app/data_plots.h"

#include "model/model.h"

void AssignDefaultPlots(Model&) {}
