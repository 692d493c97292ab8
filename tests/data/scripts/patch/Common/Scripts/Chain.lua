__chain = __chain .. 'patch;'
do_resource_map_parent_file()
