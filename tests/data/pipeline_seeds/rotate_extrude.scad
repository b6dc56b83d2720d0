rotate_extrude() translate([5, 0]) circle(1);
rotate([30, 45, 0]) cube([2, 3, 4], center = true);
