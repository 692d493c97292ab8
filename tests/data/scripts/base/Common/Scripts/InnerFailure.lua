error('inner failure')
