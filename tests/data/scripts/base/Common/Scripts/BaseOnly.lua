__base_only = true
