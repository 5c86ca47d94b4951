# The front end's fonts, copied from the system's packages into "fonts" beside the program, with
# their licences. The program runs without any of them, in plainer lettering.

set(vn_fonts_folder ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fonts)
file(MAKE_DIRECTORY ${vn_fonts_folder})

function(vn_ship_font package source name)
  if(NOT EXISTS "/usr/share/fonts/${source}")
    message(WARNING "${name} is not shipped: install the package ${package}")
    return()
  endif()
  configure_file("/usr/share/fonts/${source}" ${vn_fonts_folder}/${name} COPYONLY)
  if(EXISTS /usr/share/doc/${package}/copyright)
    configure_file(/usr/share/doc/${package}/copyright ${vn_fonts_folder}/${package}.txt COPYONLY)
  endif()
endfunction()

vn_ship_font(fonts-bebas-neue opentype/bebas-neue/BebasNeue-Bold.otf BebasNeue-Bold.otf)
vn_ship_font(fonts-courier-prime "opentype/courier-prime/Courier Prime Bold.otf"
             CourierPrime-Bold.otf)
vn_ship_font(fonts-dejavu-core truetype/dejavu/DejaVuSans.ttf DejaVuSans.ttf)
foreach(file RobotoCondensed-Bold.ttf RobotoCondensed-Medium.ttf)
  vn_ship_font(fonts-roboto-unhinted truetype/roboto/unhinted/${file} ${file})
endforeach()
