__chain = __chain .. 'mod;'
do_resource_map_parent_file()
__chain = __chain .. 'mod done;'
