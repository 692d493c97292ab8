-- The first mounted version: it has no parent, so the call does nothing.
__chain = __chain .. 'base;'
do_resource_map_parent_file()
