__helpers_runs = (__helpers_runs or 0) + 1
